// Shared by the song-file, File-menu and menu scenario tests: scripts built step by step, and
// song files made with the program's own image code.
#pragma once
#include <cstring>
#include <string>

#include "scenario_helpers.h"
#include "song.h"
#include "song_image.h"

namespace seqfiles {

// A script of timed statements, 100 ms apart unless told otherwise.
struct Steps {
    std::string text;
    double at = 200;

    Steps& line(const std::string& statement, double gap = 100) {
        text += "at " + std::to_string(static_cast<long>(at)) + " " + statement + "\n";
        at += gap;
        return *this;
    }
    Steps& key(const std::string& names) { return line("key " + names); }
    Steps& type(const std::string& chars) { return line("type " + chars); }
    Steps& screen() { return line("screen"); }
    Steps& pause(double ms) {
        at += ms;
        return *this;
    }
    // Empties a line-input field that holds up to `count` characters.
    Steps& erase(int count) {
        std::string keys = "End";
        for (int i = 0; i < count; ++i) keys += " Backspace";
        return key(keys);
    }
    std::string script(const std::string& machine = "") const { return machine + text; }
};

inline std::string file_image(const Song& s) {
    static std::uint8_t buffer[FILE_BUFFER_SIZE];
    const int total = build_song_image(s, buffer);
    return std::string(reinterpret_cast<const char*>(buffer),
                       static_cast<std::size_t>(record_bytes(total)));
}

// A stream of about `length` bytes: notes, a measure end every 16 notes, the data end.
inline void fill_track(Song& s, int t, int length, int seed) {
    if (length > STREAM_SIZE) length = STREAM_SIZE;
    std::uint8_t* out = s.trackStream[t];
    int i = 0, notes = 0, measures = 0;
    while (i + 4 + 2 + 2 <= length) {
        if (notes > 0 && notes % 16 == 0) {
            out[i] = 0x00;
            out[i + 1] = MARK_MEASURE_END;
            i += 2;
            ++measures;
            ++notes;
            continue;
        }
        out[i] = static_cast<std::uint8_t>((seed * 7 + notes * 11) % 0xF0);
        out[i + 1] = static_cast<std::uint8_t>(0x90 | (t - 1));
        out[i + 2] = static_cast<std::uint8_t>(36 + (notes + seed) % 48);
        out[i + 3] = static_cast<std::uint8_t>(notes % 2 ? 0 : 64 + seed);
        i += 4;
        ++notes;
    }
    out[i] = 0x20;
    out[i + 1] = MARK_DATA_END;
    s.streamLength[t] = static_cast<std::uint16_t>(i + 2);
    s.measureCount[t] = static_cast<std::uint16_t>(measures);
    s.hasData[t] = 1;
    s.playOn[t] = 1;
}

// A song with takes on tracks 1, 2 and 4, names, playback settings and other song settings.
inline Song& sample_song(int trackBytes = 600) {
    new_song();
    song.tempo = 132;
    song.beatsPerMeasure = 3;
    song.beatUnit = 8;
    song.thruOn = 0;
    song.midiSync = 0;
    fill_track(song, 1, trackBytes, 1);
    fill_track(song, 2, trackBytes / 2, 2);
    fill_track(song, 4, trackBytes + 37, 4);
    std::strcpy(song.trackName[1], "Piano");
    std::strcpy(song.trackName[2], "Bass line");
    std::strcpy(song.trackName[4], "Drums");
    song.channelizeOn[2] = 1;
    song.channel[2] = 9;
    song.transposeOn[4] = 1;
    song.transposeBy[4] = -12;
    song.velocityOn[1] = 1;
    song.velocityBy[1] = 20;
    song.loopOn[4] = 1;
    return song;
}

inline std::string status_line(const seqtest::Screen& s) { return s.ascii(7, 23, 69); }

// The text starts the status line and the rest of it is blank.
inline std::string padded_status(const std::string& text) {
    return text + std::string(69 - text.size(), ' ');
}

}  // namespace seqfiles
