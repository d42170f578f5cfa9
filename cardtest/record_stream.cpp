/*
 * Splits the card's bytes into timed events twice, once while storing and once while answering
 * playback requests, with the same running-status rule on both sides. Storing remembers in
 * eventStart where the last whole event ends, so that an overflow or record_close can cut back to
 * it. Playback carries its position and the last data count in the cursor from one request to the
 * next.
 */
#include "record_stream.h"

namespace {
// Room kept back for the closing timing byte and 0xFC.
constexpr std::uint16_t CLOSING_BYTES = 2;
constexpr std::uint16_t STORE_LIMIT = RECORD_SIZE - CLOSING_BYTES;

bool is_timing_byte(std::uint8_t byte) { return byte < 0xF0; }

// Does no bounds check: the largest answer, a timing byte, a status and two data bytes, exactly
// fills the four bytes.
void put(PlayAnswer& answer, std::uint8_t byte) { answer.bytes[answer.count++] = byte; }

PlayAnswer end_of_track(std::uint8_t timing) {
    PlayAnswer answer;
    put(answer, timing);
    put(answer, ALL_END);
    answer.ended = true;
    return answer;
}
}  // namespace

int status_data_count(std::uint8_t status) {
    if (status >= 0xF0) return 0;
    if (status >= 0xC0 && status <= 0xDF) return 1;
    return 2;
}

void record_append(RecordBuffer& record, std::uint8_t byte) {
    if (record.full) return;
    if (record.length >= STORE_LIMIT) {
        // The event being stored cannot be finished: drop it so the stream stays whole.
        record.length = record.eventStart;
        record.full = true;
        return;
    }
    record.bytes[record.length++] = byte;
    using Expect = RecordBuffer::Expect;
    switch (record.expect) {
    case Expect::event:
        if (is_timing_byte(byte)) {
            record.expect = Expect::message;
            return;
        }
        break;  // a timing overflow (or a stray mark) is an event of its own
    case Expect::message:
        if (byte == ALL_END) {
            record.closedAt = record.length;
        } else if (byte >= 0x80) {
            record.runningCount = status_data_count(byte);
            record.dataLeft = record.runningCount;
        } else {
            // In 05 90 3C 40 0A 3E 40 the byte 3E arrives with runningCount 2, so one more byte is
            // awaited.
            record.dataLeft = record.runningCount - 1;  // running status: this is the first
        }
        if (record.dataLeft > 0) {
            record.expect = Expect::data;
            return;
        }
        break;
    case Expect::data:
        if (--record.dataLeft > 0) return;
        break;
    }
    record.expect = Expect::event;
    record.eventStart = record.length;
}

void record_close(RecordBuffer& record) {
    if (record.closedAt != 0 && record.closedAt == record.length) return;
    // Drops a half-stored event. eventStart never passes STORE_LIMIT, so the two closing bytes fit
    // even in a full buffer.
    record.length = record.eventStart;
    record.bytes[record.length++] = 0x00;
    record.bytes[record.length++] = ALL_END;
    record.eventStart = record.closedAt = record.length;
    record.expect = RecordBuffer::Expect::event;
}

PlayAnswer play_next(const std::uint8_t* stream, std::uint16_t length, PlayCursor& cursor) {
    std::uint16_t at = cursor.position;
    if (at >= length) return end_of_track(0x00);
    if (stream[at] == TIMING_OVERFLOW) {
        PlayAnswer answer;
        put(answer, TIMING_OVERFLOW);
        cursor.position = at + 1;
        return answer;
    }
    std::uint8_t timing = stream[at];
    if (at + 1 >= length) {
        cursor.position = length;
        return end_of_track(timing);
    }
    std::uint8_t x = stream[at + 1];
    if (x == ALL_END) {
        cursor.position = at + 2;
        return end_of_track(timing);
    }
    int dataCount = cursor.dataCount;
    int size;  // message bytes after the timing byte
    if (x < 0x80) {
        size = dataCount == 2 ? 2 : 1;
    } else {
        dataCount = status_data_count(x);
        size = 1 + dataCount;
    }
    if (at + 1 + size > length) {
        // The cut event keeps only its timing byte in the closing answer; with the position at
        // length, later requests get 00 FC.
        cursor.position = length;
        return end_of_track(timing);
    }
    PlayAnswer answer;
    put(answer, timing);
    for (int i = 0; i < size; ++i) put(answer, stream[at + 1 + i]);
    cursor.position = static_cast<std::uint16_t>(at + 1 + size);
    // Kept for running status: after 90 3C 40 it is 2, so 0A 3E 40 is sent as three bytes.
    cursor.dataCount = dataCount;
    return answer;
}
