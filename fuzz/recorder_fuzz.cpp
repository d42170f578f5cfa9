// The sequencer's recorder on any stream of card bytes while recording: nothing is written
// outside the 8400-byte record buffer, and every take, when the card closes it with its data
// end, is a well-formed stream (items from index 1 to the 0xFC at the write index, no running
// status, as many measure ends as the measure counter says).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "card_dispatch.h"
#include "card_link.h"
#include "recorder.h"
#include "song.h"

namespace {

// The card's side: the fuzz input, then what the card sends to close a take. A card that has
// nothing more would keep the host waiting; past the end it gives data bytes, which complete
// any item left half sent. The card's firmware frames MIDI IN into whole messages before it
// records them, so after the byte that follows a timing byte it only ever sends data bytes:
// the fuzz input's bytes there are taken as data.
struct Card {
    std::vector<std::uint8_t> bytes;
    std::size_t next = 0;
    int readsInItem = 0;
    bool has_more() const { return next < bytes.size(); }
    std::uint8_t take() { return has_more() ? bytes[next++] : 0x00; }
    // The first byte of an item, handed to the dispatcher.
    std::uint8_t first() {
        readsInItem = 0;
        return take();
    }
    // The recorder's reads after it.
    std::uint8_t read() {
        const std::uint8_t b = take();
        return ++readsInItem == 1 ? b : static_cast<std::uint8_t>(b & 0x7F);
    }
};
Card card;

// Everything in the song outside the record slot's own run-time state, as it was at the start.
std::vector<std::uint8_t> before;

std::vector<std::uint8_t> outside_record_buffer() {
    const auto* base = reinterpret_cast<const std::uint8_t*>(&song);
    std::vector<std::uint8_t> bytes(base, base + offsetof(Song, trackStream));
    const auto* tracks = reinterpret_cast<const std::uint8_t*>(song.trackStream[1]);
    bytes.insert(bytes.end(), tracks, tracks + (SLOT_COUNT - 1) * STREAM_SIZE);
    return bytes;
}

[[noreturn]] void fail(const char* what, int index) {
    std::fprintf(stderr, "recorder: %s (index %d, write index %d)\n", what, index,
                 song.streamPos[RECORD_SLOT]);
    abort();
}

int data_bytes(std::uint8_t status) { return status >= 0xC0 && status <= 0xDF ? 1 : 2; }

// Walks the take by the stream's item table and checks each item is one the recorder may store.
void check_take() {
    const std::uint8_t* s = song.trackStream[RECORD_SLOT];
    const int end = song.streamPos[RECORD_SLOT];
    if (end < 2 || end > STREAM_SIZE) fail("data end outside the buffer", end);
    int measureEnds = 0;
    int i = 1;
    for (;;) {
        if (i > STREAM_SIZE) fail("walk ran off the buffer", i);
        const std::uint8_t t = s[i - 1];
        if (t == MARK_OVERFLOW) {
            ++i;
            continue;
        }
        if (t > MAX_TIMING_BYTE) fail("an item starts with no timing byte", i);
        if (i + 1 > STREAM_SIZE) fail("timing byte on the buffer's last index", i);
        const std::uint8_t n = s[i];
        if (n == MARK_DATA_END) {
            if (i + 1 != end) fail("data end not at the write index", i + 1);
            break;
        }
        if (n == MARK_MEASURE_END) {
            // The record loop stops a take by this flag: a mark that came with the write index
            // past the full mark must have set it.
            if (i > RECORD_FULL_MARK && !engine.recordFull)
                fail("measure end past the full mark left the take going", i);
            ++measureEnds;
            i += 2;
        } else if (n == MARK_OVERFLOW) {
            i += 2;
        } else if (n >= 0x80 && n <= 0xEF) {
            const int count = data_bytes(n);
            if (i + 1 + count > STREAM_SIZE) fail("channel message runs off the buffer", i);
            for (int k = 1; k <= count; ++k)
                if (s[i + k] >= 0x80) fail("status byte where a data byte belongs", i + k + 1);
            i += 2 + count;
        } else {
            fail("running status or a system byte after a timing byte", i + 1);
        }
        if (i > end) fail("an item reaches past the data end", i);
    }
    if (measureEnds != song.measureNow[RECORD_SLOT] - 1)
        fail("measure counter differs from the marks", end);
    if (recorder_take_cut() && !engine.recordFull)
        fail("a take cut at the buffer's end is not marked full", end);
}

// What record_take does before the card starts (and again for a retake).
void start_take() {
    song.streamPos[RECORD_SLOT] = 1;
    song.measureNow[RECORD_SLOT] = 1;
    engine.recordEnded = 0;
    engine.recordFull = 0;
    recorder_start_take();
}

// A take ends with the card's data end; the record loop then leaves, or records a retake.
void take_closed() {
    check_take();
    if (outside_record_buffer() != before) fail("bytes changed outside the record buffer", 0);
    start_take();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cardLink.sendData = [](std::uint8_t) {};
    cardLink.readData = [] { return card.read(); };
    cardLink.writeAtCursor = [](const char*) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    song = Song{};
    new_song();
    engine.recordMode = 1;
    engine.playEnded = 0;
    engine.measureEndSeen = 0;
    engine.clockCountdown = 0;
    // Old contents behind the empty tracks' data ends, which must stay as they are.
    for (int t = 1; t < SLOT_COUNT; ++t)
        for (int i = 2; i < STREAM_SIZE; ++i)
            song.trackStream[t][i] = static_cast<std::uint8_t>(0x55 + t);
    before = outside_record_buffer();
    start_take();

    // The first two bytes say how long a pause opened the take (one overflow per 240 clocks),
    // so that the end of the buffer is reached with short inputs too.
    std::size_t offset = 0;
    if (size >= 2) {
        const int overflows = (data[0] << 8 | data[1]) % STREAM_SIZE;
        for (int k = 0; k < overflows; ++k) process_card_byte(MARK_OVERFLOW);
        offset = 2;
    }

    card.bytes.assign(data + offset, data + size);
    card.next = 0;
    while (card.has_more()) {
        process_card_byte(card.first());
        if (engine.recordEnded) take_closed();
    }
    // The stop command: the card closes the take with a timing byte and its data end.
    card.bytes = {0x00, MARK_DATA_END};
    card.next = 0;
    process_card_byte(card.first());
    if (!engine.recordEnded) fail("the card's data end did not end the take", 0);
    take_closed();
    return 0;
}
