#include "recorder.h"

#include "card_link.h"
#include "song.h"

namespace {

// Set when a measure ran into the buffer's end: the take has been closed with its data end
// already, and what the card still sends for it is read and dropped.
bool takeCut = false;
bool takeClosed = false;
bool takeStarted = false;
bool countingDown = false;

std::uint8_t* record_buffer() { return song.trackStream[RECORD_SLOT]; }

// An item of `length` bytes fits when the two bytes of the closing data end still fit behind
// it, so a take can always be closed well formed inside the buffer.
bool fits(int length) { return song.streamPos[RECORD_SLOT] + length + 2 - 1 <= STREAM_SIZE; }

void store(std::uint8_t byte) {
    record_buffer()[song.streamPos[RECORD_SLOT] - 1] = byte;
    ++song.streamPos[RECORD_SLOT];
}

// The measure in progress does not fit: close the take here, at an item boundary, and let
// the record loop stop the card as it does for a full buffer.
void cut_take() {
    close_take_in(song);
    takeCut = true;
    takeClosed = true;
    if (!engine.recordFull) ring_bell();
    engine.recordFull = 1;
}

// Stores a whole item, or cuts the take when it would not fit.
void store_item(const std::uint8_t* bytes, int length) {
    if (takeCut) return;
    if (!fits(length)) {
        cut_take();
        return;
    }
    for (int i = 0; i < length; ++i) store(bytes[i]);
}

}  // namespace

void recorder_start_take() {
    takeCut = false;
    takeClosed = false;
    takeStarted = true;
}

void recorder_counting_down(bool on) { countingDown = on; }

bool recorder_take_closed() { return takeClosed; }

bool recorder_take_open() { return takeStarted && !takeClosed; }

void close_take_in(Song& target) {
    std::uint16_t& at = target.streamPos[RECORD_SLOT];
    // The last two indexes at the latest, whatever the write index was left at.
    if (at > STREAM_SIZE - 1) at = STREAM_SIZE - 1;
    if (at < 1) at = 1;
    target.trackStream[RECORD_SLOT][at - 1] = 0x00;
    target.trackStream[RECORD_SLOT][at] = MARK_DATA_END;
    ++at;  // now the index of the 0xFC, as after a card's data end
}

void recorder_close_take() {
    close_take_in(song);
    takeClosed = true;
}

bool recorder_take_cut() { return takeCut; }

void record_overflow() {
    if (countingDown) return;  // the count-down's time is not the take's
    const std::uint8_t item[1] = {MARK_OVERFLOW};
    store_item(item, 1);
}

void record_timed_item(std::uint8_t timingByte) {
    if (countingDown) timingByte = 0;
    std::uint8_t item[4] = {timingByte, 0, 0, 0};
    const std::uint8_t next = cardLink.readData();

    if (next < 0x80) {
        if (song.lastStatus < 0x80) {
            // Data with no status received yet: keep the clocks as a no-operation item.
            item[1] = MARK_OVERFLOW;
            store_item(item, 2);
            return;
        }
        item[1] = song.lastStatus;
        item[2] = next;
        if (song.lastDataCount == 2) {
            item[3] = cardLink.readData();
            store_item(item, 4);
        } else {
            store_item(item, 3);
        }
        return;
    }
    if (next <= 0xEF) {
        item[1] = next;
        song.lastStatus = next;
        song.lastDataCount = static_cast<std::uint8_t>(channel_data_count(next));
        item[2] = cardLink.readData();
        if (song.lastDataCount == 2) item[3] = cardLink.readData();
        store_item(item, 2 + song.lastDataCount);
        return;
    }
    if (next == MARK_MEASURE_END) {
        if (takeCut) return;
        // The test is made with the write index past the mark's timing byte, as the card's
        // bytes are stored one by one.
        if (song.streamPos[RECORD_SLOT] + 1 > RECORD_FULL_MARK) {
            engine.recordFull = 1;
            ring_bell();
        }
        item[1] = MARK_MEASURE_END;
        store_item(item, 2);
        if (takeCut) return;
        ++song.measureNow[RECORD_SLOT];
        engine.measureEndSeen = 1;
        return;
    }
    if (next == MARK_DATA_END) {
        if (!takeCut) {
            // The data end always fits: every item before it left room for these two bytes.
            store(timingByte);
            record_buffer()[song.streamPos[RECORD_SLOT] - 1] = MARK_DATA_END;
            takeClosed = true;
        }
        engine.recordEnded = 1;
        return;
    }
    // Not an event: the timing byte keeps its clocks as a no-operation item, so the stream
    // stays well formed and the following times stay right.
    item[1] = MARK_OVERFLOW;
    store_item(item, 2);
    report_unknown("Unknown Data Record_Leading_Timing_Byte: ", next);
}
