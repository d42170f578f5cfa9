/*
 * Fills the global song with a generated stream for each track, then serialises it through
 * build_song_image. Calling it replaces whatever song held before. Timing lives in the delta that
 * opens each item, so event order and deltas must stay in step.
 */
#include "dense_song.h"

#include <cstdint>
#include <cstdio>

#include "song.h"
#include "song_image.h"

namespace {

constexpr int SIXTEENTH_CLOCKS = CLOCKS_PER_QUARTER / 4;
constexpr int SIXTEENTHS_PER_MEASURE = 16;  // 4/4
constexpr std::uint8_t NOTE_ON = 0x90;
constexpr std::uint8_t VELOCITY = 100;

// Every measure starts with a note-on at its first clock and ends with the last note's
// note-off and the measure end at its last, so the loop back to the start leaves no note hanging.
int fill_dense_track(std::uint8_t* out, int t) {
    // The low nibble is the zero-based channel: track 2 sends 0x91.
    const auto status = static_cast<std::uint8_t>(NOTE_ON | (t - 1));
    int i = 0;
    auto item = [&](int delta, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        out[i++] = static_cast<std::uint8_t>(delta);
        out[i++] = a;
        out[i++] = b;
        out[i++] = c;
    };
    for (int m = 0; m < DENSE_MEASURES; ++m) {
        std::uint8_t note = 0;
        for (int k = 0; k < SIXTEENTHS_PER_MEASURE; ++k) {
            // Steps of 5 modulo 12 never repeat a note back to back and stay inside the track's
            // own octave: track 1 begins 36, 41, 46, 39.
            const auto next = static_cast<std::uint8_t>(36 + 12 * (t - 1) + (k * 5 + m * 3) % 12);
            if (k == 0) {
                item(0, status, next, VELOCITY);
            } else {
                // The note-off carries the whole wait, so the next note-on shares its clock at
                // delta 0.
                item(SIXTEENTH_CLOCKS, status, note, 0);
                item(0, status, next, VELOCITY);
            }
            note = next;
        }
        item(SIXTEENTH_CLOCKS, status, note, 0);
        out[i++] = 0;
        out[i++] = MARK_MEASURE_END;
    }
    out[i++] = 0;
    out[i++] = MARK_DATA_END;
    return i;
}

}  // namespace

std::string dense_song_file() {
    new_song();
    song.tempo = DENSE_TEMPO;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        // Four measures of 130 bytes plus the data end give 522.
        song.streamLength[t] = static_cast<std::uint16_t>(fill_dense_track(song.trackStream[t], t));
        song.measureCount[t] = DENSE_MEASURES;
        song.hasData[t] = 1;
        song.playOn[t] = 1;
        song.loopOn[t] = 1;
        std::snprintf(song.trackName[t], sizeof song.trackName[t], "Sixteenths %d", t);
    }
    static std::uint8_t buffer[FILE_BUFFER_SIZE];
    const int content = build_song_image(song, buffer);
    // The length covers whole records, not just content.
    return std::string(reinterpret_cast<const char*>(buffer),
                       static_cast<std::size_t>(record_bytes(content)));
}
