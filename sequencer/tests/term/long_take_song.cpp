/*
 * Builds a song file's bytes in memory: fill_long_take writes one event stream into track 1 of the
 * global song, and long_take_song_file sets that track's fields to match and returns the resulting
 * image.
 */
#include "long_take_song.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "song.h"
#include "song_image.h"

namespace {

int fill_long_take(std::uint8_t* out) {
    int i = 0;
    const auto put = [&](std::initializer_list<int> bytes) {
        for (int b : bytes) out[i++] = static_cast<std::uint8_t>(b);
    };
    for (int t = 0; t < LONG_TAKE_MODULATION + LONG_TAKE_AFTERTOUCH; ++t) {
        if (t < LONG_TAKE_MODULATION)
            put({t == 0 ? 0 : 1, 0xB0, 1, 5});
        else
            put({1, 0xD0, t % 128});
        // Measure ends add no time: they follow the events at t = 479, 959, 1439 and 1919, four in
        // 2250 steps, and the one after the notes makes LONG_TAKE_MEASURES, 5.
        if (t % 480 == 479) put({0, MARK_MEASURE_END});
    }
    // quarter notes a clock after the runs, each held for 60 clocks
    for (int n = 0; n < LONG_TAKE_NOTES; ++n) {
        put({n == 0 ? 1 : 60, 0x90, LONG_TAKE_NOTE, 100});
        put({60, 0x80, LONG_TAKE_NOTE, 0});
    }
    put({0, MARK_MEASURE_END});
    put({0, MARK_DATA_END});
    return i;
}

}  // namespace

std::string long_take_song_file() {
    new_song();
    song.streamLength[1] = static_cast<std::uint16_t>(fill_long_take(song.trackStream[1]));
    song.measureCount[1] = LONG_TAKE_MEASURES;
    song.hasData[1] = 1;
    song.playOn[1] = 1;
    std::snprintf(song.trackName[1], sizeof song.trackName[1], "Wheel");
    static std::uint8_t buffer[FILE_BUFFER_SIZE];
    const int content = build_song_image(song, buffer);
    // Copies the bytes out of the static buffer, which the next call fills again.
    return std::string(reinterpret_cast<const char*>(buffer),
                       static_cast<std::size_t>(record_bytes(content)));
}
