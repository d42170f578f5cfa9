// A recorded song exported by the program and read back by three independent readers
// (midicsv, mido, libsmf): each must see every channel event at the same time, on the same
// channel, with the same note and velocity, as the song file's streams hold it; and
// FluidSynth renders the file without complaint.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "scenario_helpers.h"
#include "song.h"
#include "song_image.h"

namespace {

namespace fs = std::filesystem;
using vantor::testing::run_scenario;

// Track chunk (from 1: the conductor), absolute ticks, status, data bytes (-1: none).
using Event = std::tuple<int, long, int, int, int>;

// Two takes: notes on two channels with a program change, a controller and a pitch bend on
// track 1; a long-held note after a rest on track 2. Exported, then saved as a song file.
constexpr const char* RECORDING = R"(at 100 key R
at 200 key Space
at 4000 midi 90 3C 40
at 4300 midi 90 40 50
at 4500 midi 80 3C 00
at 4700 midi 80 40 00
at 5200 midi C1 05
at 5250 midi B1 07 64
at 5300 midi 91 43 60
at 5400 midi E1 00 50
at 6000 midi 91 43 00
at 7000 key Space
at 12000 key 1
at 12300 key R
at 12400 key Space
at 18000 midi 92 30 70
at 21500 midi 92 30 00
at 22000 key Space
at 28000 key 2
at 28200 key F M Enter
at 28300 key F S Enter
)";

std::string run_command(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        out.append(chunk.data(), n);
    const int result = pclose(pipe);
    if (status) *status = result;
    return out;
}

std::vector<Event> parse_lines(const std::string& text) {
    std::vector<Event> events;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Event e;
        if (words >> std::get<0>(e) >> std::get<1>(e) >> std::get<2>(e) >> std::get<3>(e) >>
            std::get<4>(e))
            events.push_back(e);
    }
    return events;
}

// midicsv's records for channel messages, as status and data bytes.
std::vector<Event> parse_midicsv(const std::string& text) {
    const struct {
        const char* name;
        int status;
        int fields;  // data fields after the channel
    } kinds[] = {{"Note_off_c", 0x80, 2},        {"Note_on_c", 0x90, 2},
                 {"Poly_aftertouch_c", 0xA0, 2}, {"Control_c", 0xB0, 2},
                 {"Program_c", 0xC0, 1},         {"Channel_aftertouch_c", 0xD0, 1},
                 {"Pitch_bend_c", 0xE0, 1}};
    std::vector<Event> events;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        for (char& c : line)
            if (c == ',') c = ' ';
        std::istringstream words(line);
        int track = 0;
        long ticks = 0;
        std::string kind;
        if (!(words >> track >> ticks >> kind)) continue;
        for (const auto& k : kinds) {
            if (kind != k.name) continue;
            int channel = 0, a = 0, b = -1;
            words >> channel >> a;
            if (k.fields == 2) words >> b;
            if (k.status == 0xE0) {  // one 14-bit value: low seven bits first on the wire
                b = a >> 7;
                a &= 0x7F;
            }
            events.emplace_back(track, ticks, k.status | channel, a, b);
        }
    }
    return events;
}

// What the song file's streams hold, walked item by item.
std::vector<Event> events_of_song_file(const std::string& file) {
    std::vector<Event> events;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file.at(i)); };
    std::size_t at = SONG_HEADER_SIZE;
    int chunk = 1;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        const int length = byte(SONG_OFFSET_STREAM_LENGTH + 2 * t) |
                           (byte(SONG_OFFSET_STREAM_LENGTH + 2 * t + 1) << 8);
        const bool hasData = byte(SONG_OFFSET_HAS_DATA + t) != 0;
        const std::size_t start = at;
        at += static_cast<std::size_t>(length);
        if (!hasData) continue;
        ++chunk;
        long ticks = 0;
        for (std::size_t i = start; i < start + static_cast<std::size_t>(length);) {
            if (byte(i) == 0xF8) {
                ticks += 240;
                ++i;
                continue;
            }
            ticks += byte(i);
            const int status = byte(i + 1);
            if (status == 0xFC) break;
            if (status == 0xF9 || status == 0xF8) {
                i += 2;
                continue;
            }
            const bool two = !(status >= 0xC0 && status <= 0xDF);
            events.emplace_back(chunk, ticks, status, byte(i + 2), two ? byte(i + 3) : -1);
            i += two ? 4 : 3;
        }
    }
    return events;
}

}  // namespace

TEST(MidiExportReaders, RecordedSongReadsTheSameEverywhereAndRenders) {
    const auto run = run_scenario("sequencer", RECORDING);
    const fs::path midi = run.dir / "MIDIFILE.MID";
    const std::string songFile = run.file("NEW.REC");
    ASSERT_TRUE(fs::exists(midi));
    ASSERT_GE(songFile.size(), 256u);
    EXPECT_EQ(fs::file_size(midi) % 128, 0u);

    const std::vector<Event> expected = events_of_song_file(songFile);
    // Both takes are there: the notes, the program change, controller and bend of track 1 and
    // the long note of track 2, whose note-off comes more than 127 ticks after its note-on.
    ASSERT_EQ(expected.size(), 11u);
    EXPECT_EQ(std::get<2>(expected[4]), 0xC1);
    EXPECT_EQ(std::get<2>(expected[5]), 0xB1);
    EXPECT_EQ(std::get<2>(expected[7]), 0xE1);
    EXPECT_EQ(std::get<0>(expected.back()), 3);
    EXPECT_GT(std::get<1>(expected[10]) - std::get<1>(expected[9]), 127);

    int status = 0;
    const std::string csv = run_command("midicsv '" + midi.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << csv;
    EXPECT_EQ(parse_midicsv(csv), expected) << csv;

    const std::string mido =
        run_command("/usr/bin/python3 '" MIDO_READER "' '" + midi.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << mido;
    EXPECT_EQ(parse_lines(mido), expected) << mido;

    const std::string smf = run_command("'" SMF_READER "' '" + midi.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << smf;
    EXPECT_EQ(parse_lines(smf), expected) << smf;

    const fs::path wav = run.dir / "out.wav";
    const std::string synth = run_command("fluidsynth -ni -F '" + wav.string() +
                                              "' " SOUND_FONT " '" + midi.string() + "' 2>&1",
                                          &status);
    EXPECT_EQ(status, 0) << synth;
    EXPECT_EQ(synth.find("error"), std::string::npos) << synth;
    EXPECT_EQ(synth.find("warning"), std::string::npos) << synth;
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_GT(fs::file_size(wav), 44u * 1000);  // more than a header: there is sound in it
}
