// Shared by the editor's scenario tests: songs with a given track 1, opening the editor on
// it, and the stream of track 1 in the song file saved after leaving the editor.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "song_file_fixtures.h"

namespace edtest {

using seqfiles::Steps;
using seqtest::Screen;
using Bytes = std::vector<std::uint8_t>;

inline void expect_text(const Screen& s, int column, int row, const std::string& text) {
    EXPECT_EQ(s.ascii(column, row, static_cast<int>(text.size())), text)
        << "column " << column << " row " << row;
}

inline int bells(const vantor::testing::ScenarioResult& run) {
    return static_cast<int>(std::count(run.err.begin(), run.err.end(), '\a'));
}

inline int count_measure_ends(const Bytes& stream) {
    int measures = 0;
    for (int i = 1; i < static_cast<int>(stream.size());) {
        const int length = stream_item_length(stream.data(), i);
        if (length == 0) break;
        if (length == 2 && stream[static_cast<std::size_t>(i)] == MARK_MEASURE_END) ++measures;
        i += length;
    }
    return measures;
}

// SONG.REC with `stream` on track 1, in the signature given.
inline std::map<std::string, std::string> song_file(const Bytes& stream, int beats = 4,
                                                    int unit = 4) {
    new_song();
    song.beatsPerMeasure = static_cast<std::uint8_t>(beats);
    song.beatUnit = static_cast<std::uint8_t>(unit);
    std::memcpy(song.trackStream[1], stream.data(), stream.size());
    song.streamLength[1] = static_cast<std::uint16_t>(stream.size());
    song.measureCount[1] = static_cast<std::uint16_t>(count_measure_ends(stream));
    song.hasData[1] = 1;
    song.playOn[1] = 1;
    return {{"SONG.REC", seqfiles::file_image(song)}};
}

// Opens SONG.REC and the editor on track 1.
inline Steps& open_track1(Steps& s) { return s.key("F").key("O").key("Enter").key("E").key("1"); }

// Leaves the editor and saves the song as OUT.REC.
inline Steps& leave_and_save(Steps& s) {
    return s.key("Esc").key("F").key("S").erase(20).type("OUT.REC").key("Enter");
}

// Track 1's stream in the saved file.
inline Bytes saved_track1(const vantor::testing::ScenarioResult& run) {
    const std::string file = run.file("OUT.REC");
    if (file.size() < 177) return {};
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
    const std::size_t length = byte(164) | (byte(165) << 8);
    if (file.size() < 177 + length) return {};
    return Bytes(file.begin() + 177, file.begin() + 177 + static_cast<std::ptrdiff_t>(length));
}

inline int saved_measures1(const vantor::testing::ScenarioResult& run) {
    const std::string file = run.file("OUT.REC");
    if (file.size() < 177) return -1;
    return static_cast<std::uint8_t>(file[154]) | (static_cast<std::uint8_t>(file[155]) << 8);
}

// A note: its note-on `gap` clocks after the item before, its note-off `length` clocks later.
inline void note(Bytes& s, std::uint8_t gap, std::uint8_t number, std::uint8_t length) {
    s.insert(s.end(), {gap, 0x90, number, 0x40, length, 0x80, number, 0x00});
}

}  // namespace edtest
