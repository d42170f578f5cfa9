// The sequencer's track player on any well-formed track stream (as a song file brings it)
// with any playback settings: every data request hands the card one whole item (a timing byte
// and a valid MIDI message, a measure end, a no-operation or the data end, or an overflow
// alone), a note-on never turns into a note-off, a channelized track plays on its channel only,
// the read index never leaves the stream, a looping track never reaches its end, and the data
// end leaves the read index on its 0xFC (the card then asks that track for nothing more).
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "card_link.h"
#include "play_track.h"
#include "song.h"

namespace {

constexpr int T = 1;  // the track that plays
std::vector<std::uint8_t> sent;

[[noreturn]] void fail(const char* what, int request) {
    std::fprintf(stderr, "track player: %s (request %d, read index %d)\n", what, request,
                 song.streamPos[T]);
    abort();
}

int data_count(std::uint8_t status) { return status >= 0xC0 && status <= 0xDF ? 1 : 2; }

// A stream by the item table, from the fuzz input; returns its measure ends.
int build_stream(FuzzedDataProvider& input, std::vector<std::uint8_t>& stream) {
    int measures = 0;
    auto timing = [&] { return input.ConsumeIntegralInRange<std::uint8_t>(0, MAX_TIMING_BYTE); };
    while (input.remaining_bytes() > 0 && stream.size() + 4 + 2 <= STREAM_SIZE) {
        switch (input.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: stream.push_back(MARK_OVERFLOW); break;
        case 1:
            stream.push_back(timing());
            stream.push_back(MARK_MEASURE_END);
            ++measures;
            break;
        case 2:
            stream.push_back(timing());
            stream.push_back(MARK_OVERFLOW);
            break;
        default: {
            const auto status = input.ConsumeIntegralInRange<std::uint8_t>(0x80, 0xEF);
            stream.push_back(timing());
            stream.push_back(status);
            for (int k = 0; k < data_count(status); ++k)
                stream.push_back(input.ConsumeIntegralInRange<std::uint8_t>(0, 0x7F));
            break;
        }
        }
    }
    stream.push_back(timing());
    stream.push_back(MARK_DATA_END);
    return measures;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cardLink.sendData = [](std::uint8_t b) { sent.push_back(b); };
    cardLink.readData = [] { return std::uint8_t{0}; };
    cardLink.writeAtCursor = [](const char*) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    song = Song{};
    new_song();
    song.channelizeOn[T] = input.ConsumeBool();
    song.channel[T] = input.ConsumeIntegralInRange<std::int8_t>(song.channelizeOn[T] ? 0 : -1, 15);
    song.transposeOn[T] = input.ConsumeBool();
    song.transposeBy[T] = input.ConsumeIntegralInRange<std::int8_t>(-60, 60);
    song.velocityOn[T] = input.ConsumeBool();
    song.velocityBy[T] = input.ConsumeIntegralInRange<std::int8_t>(-96, 96);
    song.loopOn[T] = input.ConsumeBool();
    engine.recordMode = input.ConsumeBool();

    std::vector<std::uint8_t> stream;
    const int measures = build_stream(input, stream);
    for (std::size_t i = 0; i < stream.size(); ++i) song.trackStream[T][i] = stream[i];
    song.streamLength[T] = static_cast<std::uint16_t>(stream.size());
    song.measureCount[T] = static_cast<std::uint16_t>(measures);
    song.hasData[T] = song.playOn[T] = 1;
    song.streamPos[T] = 1;
    song.measureNow[T] = 1;
    const bool loops = song.loopOn[T] && measures > 0;

    const int requests = static_cast<int>(stream.size()) * 2 + 4;
    for (int r = 0; r < requests; ++r) {
        const int at = song.streamPos[T];
        const std::uint8_t* item = song.trackStream[T] + at - 1;
        sent.clear();
        play_track(T);
        if (song.streamPos[T] < 1 || song.streamPos[T] > song.streamLength[T])
            fail("read index left the stream", r);
        if (sent.empty()) fail("nothing handed to the card", r);
        if (sent.size() == 1) {
            if (sent[0] != MARK_OVERFLOW || item[0] != MARK_OVERFLOW)
                fail("a lone byte that is no overflow", r);
            continue;
        }
        if (sent[0] > MAX_TIMING_BYTE || sent[0] != item[0])
            fail("the item's timing byte not handed on", r);
        const std::uint8_t what = sent[1];
        if (what == MARK_DATA_END) {
            if (sent.size() != 2) fail("data end with more after it", r);
            if (loops) fail("a looping track reached its end", r);
            if (song.streamPos[T] != song.streamLength[T])
                fail("data end does not rest on its 0xFC", r);
            break;
        }
        if (what == MARK_MEASURE_END || what == MARK_OVERFLOW) {
            if (sent.size() != 2) fail("mark with more after it", r);
            // While a take records, the tracks' measure ends go as no-operations.
            if (what == MARK_MEASURE_END && engine.recordMode)
                fail("a measure end played into a take", r);
            continue;
        }
        if (what < 0x80 || what > 0xEF) fail("no channel status after the timing byte", r);
        if (sent.size() != static_cast<std::size_t>(2 + data_count(what)))
            fail("message not whole", r);
        for (std::size_t k = 2; k < sent.size(); ++k)
            if (sent[k] >= 0x80) fail("status byte as data", r);
        if (song.channelizeOn[T] && (what & 0x0F) != (song.channel[T] & 0x0F))
            fail("channelized track off its channel", r);
        if ((what & 0xF0) == 0x90 && item[3] > 0 && sent[3] == 0)
            fail("a note-on turned into a note-off", r);
    }
    return 0;
}
