/*
 * Converts a track between its byte stream, where timing bytes count the clocks from one item to
 * the next, and rows with absolute times that can be edited in place. Loading adds the gaps up;
 * storing takes the differences again through one shared walk, for_each_item, used first to count
 * the bytes and then to write them. Rows that find no place in the list go to the held rows. Some
 * edits see the list alone, others number list and held rows as one track, and settle_held_rows
 * refills the list from the held rows.
 */
#include "event_list.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

void clear_rows(EventList& list) {
    for (EventRow& r : list.rows) r = EventRow{};
    for (EventRow& r : list.held) r = EventRow{};
    list.eventCount = 0;
    list.heldCount = 0;
    list.endGap = 0;
}

// The units of the time column. A song file may carry a signature the Options menu never
// sets; the units stay at least 1 so that nothing divides by zero.
void set_units(EventList& list, std::uint8_t beatsPerMeasure, std::uint8_t beatUnit) {
    // 480 clocks make a whole note, so 3/4 gives 120 a beat and 360 a measure. A beat unit of 1
    // would give 480, which the byte clocksPerBeat cannot hold, hence the limit of 255. With 0
    // beats the measure counts as one beat.
    int perBeat = beatUnit != 0 ? 480 / beatUnit : CLOCKS_PER_QUARTER;
    if (perBeat < 1) perBeat = 1;
    if (perBeat > 255) perBeat = 255;
    int perMeasure = beatsPerMeasure * perBeat;
    if (perMeasure < 1) perMeasure = perBeat;
    list.clocksPerBeat = static_cast<std::uint8_t>(perBeat);
    list.clocksPerMeasure = static_cast<std::uint16_t>(perMeasure);
}

bool is_row_item(const EventRow& r) {
    return is_channel_message(r.status) || r.status == ROW_MEASURE_END;
}

int message_bytes(const EventRow& r) {
    return r.status == ROW_MEASURE_END ? 1 : 1 + channel_data_count(r.status);
}

// Calls item(gap, row) for every row the stream gets, in order, the list's rows first and the
// held rows after them, then item(gap, nullptr) for the data end. A held row that the edited
// part has run past is written at the edited part's end (gap 0): nothing is dropped and the
// stream stays in time order.
template <typename Item>
void for_each_item(const EventList& list, Item item) {
    std::int64_t previous = 0;
    const auto visit = [&](const EventRow& r) {
        if (!is_row_item(r)) return;
        // The gap counts from where the last row was written, which can be later than that row's
        // own time. After a row at 500, a held row at 450 gets gap 0 and leaves previous at 500,
        // so one at 520 gets 20.
        std::int64_t gap = r.time - previous;
        if (gap < 0) gap = 0;
        previous += gap;
        item(gap, &r);
    };
    // The end row is left out and its time is not used: the data end is placed by endGap after the
    // last row.
    for (int i = 1; i < list.eventCount; ++i) visit(row_at(list, i));
    for (int i = 0; i < list.heldCount; ++i) visit(list.held[i]);
    item(list.endGap < 0 ? 0 : list.endGap, nullptr);
}

// Timing bytes for a gap: one 0xF8 per 240 clocks, then the rest as the timing byte.
std::int64_t timing_bytes(std::int64_t gap) { return gap / CLOCKS_PER_OVERFLOW + 1; }

}  // namespace

LoadResult stream_to_list(EventList& list, const std::uint8_t* stream, std::uint8_t beatsPerMeasure,
                          std::uint8_t beatUnit) {
    clear_rows(list);
    set_units(list, beatsPerMeasure, beatUnit);

    std::int32_t time = 0;
    std::int32_t lastRowTime = 0;
    std::int32_t endRowTime = 0;
    int next = 1;  // the next list row
    bool full = false;
    const auto addRow = [&](const EventRow& r) {
        lastRowTime = r.time;
        if (full) {
            if (list.heldCount < HELD_ROWS_SIZE) list.held[list.heldCount++] = r;
            return;
        }
        // Row 2199 is the last one filled here: next becomes 2200, the place kept for the end row.
        row_at(list, next++) = r;
        if (next == EVENT_LIST_SIZE) {
            full = true;
            endRowTime = r.time;
        }
    };

    int i = 0;  // 0-based here
    while (i < STREAM_SIZE) {
        const std::uint8_t b = stream[i];
        if (b == MARK_OVERFLOW) {
            time += CLOCKS_PER_OVERFLOW;
            ++i;
            continue;
        }
        if (b > MAX_TIMING_BYTE || i + 1 >= STREAM_SIZE) break;
        const std::uint8_t n = stream[i + 1];
        if (is_channel_message(n)) {
            const int data = channel_data_count(n);
            if (i + 2 + data > STREAM_SIZE) break;
            const std::uint8_t d1 = stream[i + 2];
            const std::uint8_t d2 = data == 2 ? stream[i + 3] : 0;
            if (d1 > 0x7F || d2 > 0x7F) break;
            // Clocks are added after the checks, so a broken item adds none of its own.
            time += b;
            addRow(EventRow{time, n, d1, d2});
            i += 2 + data;
        } else if (n == MARK_MEASURE_END) {
            time += b;
            addRow(EventRow{time, ROW_MEASURE_END, 0, 0});
            i += 2;
        } else if (n == MARK_OVERFLOW) {
            time += b;  // no operation: only its clocks count
            i += 2;
        } else if (n == MARK_DATA_END) {
            time += b;
            break;
        } else {
            break;
        }
    }

    // lastRowTime follows the held rows too, so this is the gap after the whole track's last row.
    // A measure end at 1920 followed by 0xF8, 10 and the data end gives 240 + 10 = 250.
    list.endGap = time - lastRowTime;
    if (full) {
        row_at(list, EVENT_LIST_SIZE) = EventRow{endRowTime, ROW_END, 0, 0};
        list.eventCount = EVENT_LIST_SIZE;
        return LOAD_FULL;
    }
    row_at(list, next) = EventRow{time, ROW_END, 0, 0};
    list.eventCount = next;
    return LOAD_OK;
}

int stream_bytes_needed(const EventList& list) {
    std::int64_t total = 0;
    for_each_item(list, [&](std::int64_t gap, const EventRow* r) {
        if (total > STREAM_SIZE) return;
        total += timing_bytes(gap) + (r ? message_bytes(*r) : 1);
    });
    return total > STREAM_SIZE ? STREAM_SIZE + 1 : static_cast<int>(total);
}

bool list_to_stream(const EventList& list, std::uint8_t* stream, std::uint16_t& measureCount,
                    std::uint16_t& streamLength) {
    // The writer below has no bounds checks of its own. It relies on this count, so message_bytes
    // and timing_bytes must agree with what it writes.
    if (stream_bytes_needed(list) > STREAM_SIZE) return false;
    int at = 0;
    int measures = 0;
    for_each_item(list, [&](std::int64_t gap, const EventRow* r) {
        // A gap of 500 becomes 0xF8, 0xF8, 20. A gap of 240 becomes 0xF8, 0, because an item needs
        // its timing byte even when nothing is left over.
        for (; gap >= CLOCKS_PER_OVERFLOW; gap -= CLOCKS_PER_OVERFLOW) stream[at++] = MARK_OVERFLOW;
        stream[at++] = static_cast<std::uint8_t>(gap);
        if (!r) {
            stream[at++] = MARK_DATA_END;
            return;
        }
        stream[at++] = r->status;
        if (r->status == ROW_MEASURE_END) {
            ++measures;
            return;
        }
        stream[at++] = r->data1;
        if (channel_data_count(r->status) == 2) stream[at++] = r->data2;
    });
    measureCount = static_cast<std::uint16_t>(measures);
    streamLength = static_cast<std::uint16_t>(at);
    return true;
}

void sort_event_list(EventList& list) {
    for (int i = 2; i < list.eventCount; ++i) {
        const EventRow moving = row_at(list, i);
        if (moving.status == ROW_END || moving.status < 0x80) return;
        int j = i;
        for (; j > 1 && row_at(list, j - 1).time > moving.time; --j)
            row_at(list, j) = row_at(list, j - 1);
        row_at(list, j) = moving;
    }
}

bool insert_row(EventList& list, int i, const EventRow& row) {
    if (list.eventCount >= EVENT_LIST_SIZE || i < 1 || i > list.eventCount) return false;
    // Copying from the end backwards keeps a row from being overwritten before it has moved. The
    // end row moves along with the others.
    for (int k = list.eventCount; k >= i; --k) row_at(list, k + 1) = row_at(list, k);
    row_at(list, i) = row;
    ++list.eventCount;
    return true;
}

void delete_row(EventList& list, int i) {
    if (i < 1 || i > list.eventCount) return;
    // The whole array moves, so the rows after the end row stay zero. Held rows do not come up
    // here; settle_held_rows brings them.
    for (int k = i; k < EVENT_LIST_SIZE; ++k) row_at(list, k) = row_at(list, k + 1);
    row_at(list, EVENT_LIST_SIZE) = EventRow{};
    --list.eventCount;
}

// Sees the list alone; find_track_note_off also searches the held rows. A note-on with velocity 0
// counts as a note-off.
int find_note_off(const EventList& list, int i) {
    const std::uint8_t note = row_at(list, i).data1;
    for (int k = i + 1; k <= list.eventCount; ++k) {
        const EventRow& r = row_at(list, k);
        if (r.status == ROW_END) return 0;
        if (is_note_off(r) && r.data1 == note) return k;
    }
    return 0;
}

void settle_held_rows(EventList& list) {
    std::int32_t previous = list.eventCount > 1 ? row_at(list, list.eventCount - 1).time : 0;
    for (int i = 0; i < list.heldCount; ++i) {
        // With the last list row at 1000, held rows at 900 and 1100 become 1000 and 1100, the
        // times for_each_item would give them.
        if (list.held[i].time < previous) list.held[i].time = previous;
        previous = list.held[i].time;
    }
    const int room = EVENT_LIST_SIZE - list.eventCount;
    const int moving = room < list.heldCount ? room : list.heldCount;
    if (moving == 0) return;
    // The first row moved takes the old end row's place. With eventCount 2195 and 30 held rows,
    // room is 5: rows 2195 to 2199 are filled, eventCount becomes 2200 and 25 rows stay held.
    for (int i = 0; i < moving; ++i) row_at(list, list.eventCount + i) = list.held[i];
    list.eventCount += moving;
    for (int i = moving; i < list.heldCount; ++i) list.held[i - moving] = list.held[i];
    for (int i = list.heldCount - moving; i < list.heldCount; ++i) list.held[i] = EventRow{};
    list.heldCount -= moving;
    // The end row stands at the last row while rows are still held, as a full load leaves it,
    // and at the track's end once the whole track is in the list.
    const std::int64_t last = row_at(list, list.eventCount - 1).time;
    const std::int64_t end = list.heldCount > 0 ? last : last + list.endGap;
    row_at(list, list.eventCount) = EventRow{static_cast<std::int32_t>(std::min<std::int64_t>(
                                                 end, std::numeric_limits<std::int32_t>::max())),
                                             ROW_END, 0, 0};
}

int find_track_note_off(EventList& list, int k) {
    const std::uint8_t note = track_row(list, k).data1;
    for (int j = k + 1, count = track_row_count(list); j <= count; ++j)
        if (const EventRow& r = track_row(list, j); is_note_off(r) && r.data1 == note) return j;
    return 0;
}

// track_row skips the end row, so it is neither compared nor moved. With eventCount 2200, track
// row 2199 is in the list and 2200 is held[0]; a row crosses between the two by plain assignment,
// and both counts stay as they are.
void sort_track_rows(EventList& list) {
    for (int k = 2, count = track_row_count(list); k <= count; ++k) {
        const EventRow moving = track_row(list, k);
        int j = k;
        for (; j > 1 && track_row(list, j - 1).time > moving.time; --j)
            track_row(list, j) = track_row(list, j - 1);
        track_row(list, j) = moving;
    }
}
