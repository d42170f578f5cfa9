// The event list: one track while the event editor has it, as rows with absolute times that
// can be edited in place, and the two conversions between it and the track stream.
//
// Rows are numbered from 1: row i is rows[i - 1]. Rows 1 to eventCount - 1 are channel
// messages and measure ends in time order; row eventCount is the end row; rows after it are
// zero.
#pragma once
#include <cstdint>

#include "song.h"

inline constexpr int EVENT_LIST_SIZE = 2200;
// Rows of a track beyond the list. The smallest item that makes a row is a measure end (two
// bytes), so an 8400-byte stream never holds more than this many.
inline constexpr int HELD_ROWS_SIZE = STREAM_SIZE / 2;

inline constexpr std::uint8_t ROW_MEASURE_END = MARK_MEASURE_END;
inline constexpr std::uint8_t ROW_END = MARK_DATA_END;

struct EventRow {
    std::int32_t time = 0;  // clocks from the start of the track
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct EventList {
    EventRow rows[EVENT_LIST_SIZE] = {};
    int eventCount = 0;
    std::uint8_t clocksPerBeat = 120;
    std::uint16_t clocksPerMeasure = 480;

    // A track with more rows than the list holds keeps the rest here, in stream order with
    // their times, so that leaving the editor writes them back after the edited part.
    EventRow held[HELD_ROWS_SIZE] = {};
    int heldCount = 0;
    // Clocks from the track's last event or measure end to its data end (what the card
    // counted after the last measure of a take), so that a take stored unchanged comes back
    // byte for byte.
    std::int32_t endGap = 0;
};

// Row i (1-based).
inline EventRow& row_at(EventList& list, int i) { return list.rows[i - 1]; }
inline const EventRow& row_at(const EventList& list, int i) { return list.rows[i - 1]; }

inline bool is_channel_message(std::uint8_t status) { return status >= 0x80 && status <= 0xEF; }
inline bool is_note_on(const EventRow& r) { return (r.status & 0xF0) == 0x90 && r.data2 > 0; }
inline bool is_note_off(const EventRow& r) {
    return (r.status & 0xF0) == 0x80 || ((r.status & 0xF0) == 0x90 && r.data2 == 0);
}

enum LoadResult : int {
    LOAD_OK,
    // The list filled up (2199 rows before the end row): the rest of the track went to the
    // held rows. Also when the track holds exactly 2199 rows.
    LOAD_FULL,
};

// Resets the list (every row zero, the units from the signature) and fills it from the stream
// (STREAM_SIZE bytes). A stream that breaks the item rules, or runs to the buffer's end without
// a data end, is read up to the last whole item and ends there.
LoadResult stream_to_list(EventList& list, const std::uint8_t* stream, std::uint8_t beatsPerMeasure,
                          std::uint8_t beatUnit);

// Bytes the stream of the list takes, the closing 0xFC included; above STREAM_SIZE it gives
// STREAM_SIZE + 1 (the sum is not carried further).
int stream_bytes_needed(const EventList& list);

// Writes the list (and the held rows after it) into the stream from index 1 and gives its
// measure count and length. A list that does not fit in STREAM_SIZE bytes writes nothing and
// returns false.
bool list_to_stream(const EventList& list, std::uint8_t* stream, std::uint16_t& measureCount,
                    std::uint16_t& streamLength);

// Stable insertion sort by time of the rows before the end row; the end row stays last.
void sort_event_list(EventList& list);
// Row i (1 to eventCount) becomes `row`, the rows from i on move down one place. A full list
// (EVENT_LIST_SIZE rows) takes nothing and returns false, so the end row is never pushed out.
bool insert_row(EventList& list, int i, const EventRow& row);
// Rows after i (1 to eventCount) move up one place; the last row becomes zero.
void delete_row(EventList& list, int i);
// From row i + 1 on, the first note-off with row i's note number on any channel; 0 when the
// end row comes first.
int find_note_off(const EventList& list, int i);

// The whole track as the edits over it see it: the list's rows before its end row, then the
// held rows, numbered from 1 on (track row k is the list's row k up to eventCount - 1).
inline int track_row_count(const EventList& list) { return list.eventCount - 1 + list.heldCount; }
inline EventRow& track_row(EventList& list, int k) {
    return k < list.eventCount ? row_at(list, k) : list.held[k - list.eventCount];
}
// Gives the held rows the times the stream will store them at (never before the row ahead of
// them), then moves held rows up into the list while it has room below its end row, so that a
// list that edits have shortened shows the rest of the track again.
void settle_held_rows(EventList& list);
// From track row k + 1 on, the first note-off with row k's note number on any channel; 0
// when there is none.
int find_track_note_off(EventList& list, int k);
// Stable insertion sort of the whole track by time; rows move between the list and the held
// rows as their times say, so that the stream is written in time order.
void sort_track_rows(EventList& list);
