/*
 * Edits the rows of one track in place, either by changing the events in a span of measures or by
 * erasing controller and pitch-bend events. Range edits turn measures into clocks and change
 * matching rows where they stand. Quantize walks the rows itself because it also needs each note's
 * partner row. Extraction compacts the rows instead, with thinning built on the same erase pass.
 * Held rows are settled before rows are counted, and edits that move times sort only after their
 * walk, since rows are addressed by position.
 */
#include "range_edits.h"

#include <cstdint>
#include <limits>

namespace {

bool in_range(const MeasureRange& range, const EventRow& r) {
    return r.time >= range.from && r.time <= range.to;
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// A time moved by `by`, or left where it was when the move would leave the 32-bit clock.
std::int32_t moved(std::int32_t time, std::int64_t by) {
    // The sum is made in 64 bits, so the limits are tested before anything is narrowed.
    const std::int64_t to = static_cast<std::int64_t>(time) + by;
    if (to > std::numeric_limits<std::int32_t>::max() || to < 0) return time;
    return static_cast<std::int32_t>(to);
}

// Erases the rows of the whole track that `erase` picks, keeping the others in their order,
// then lets held rows move up into the room the erased ones left in the list.
template <typename Pick>
void erase_rows(EventList& list, Pick erase) {
    settle_held_rows(list);
    const int count = track_row_count(list);
    const int listRows = list.eventCount - 1;
    int kept = 0;
    for (int k = 1; k <= count; ++k) {
        const EventRow r = track_row(list, k);
        if (erase(r)) continue;
        // `kept` never passes `k`, so a write lands only on a row already read.
        track_row(list, ++kept) = r;
    }
    // The kept rows fill the list's rows first; the end row follows the last of them, or
    // stays where it is when held rows are kept too.
    if (kept < listRows) {
        // Copied first, because the clearing below also wipes the old end row.
        EventRow end = row_at(list, list.eventCount);
        // With no rows held any more, the end row stands at the track's end.
        if (list.heldCount > 0)
            end.time = moved(kept > 0 ? row_at(list, kept).time : 0, list.endGap);
        // With 10 list rows, 5 held and 7 erased, 8 are kept: the end row becomes row 9 and
        // nothing stays held.
        for (int i = kept + 1; i <= EVENT_LIST_SIZE; ++i) row_at(list, i) = EventRow{};
        list.eventCount = kept + 1;
        row_at(list, list.eventCount) = end;
        for (int i = 0; i < list.heldCount; ++i) list.held[i] = EventRow{};
        list.heldCount = 0;
    } else {
        // With 10 list rows, 5 held and 3 erased, 12 are kept: 2 stay held and the other 3 held
        // slots are cleared.
        const int held = kept - listRows;
        for (int i = held; i < list.heldCount; ++i) list.held[i] = EventRow{};
        list.heldCount = held;
    }
    settle_held_rows(list);
}

// The predicate carries state, so it relies on erase_rows asking once per row in track order.
// Starting from 99, the values 99, 64, 64, 70 leave 64 and 70.
template <typename Match>
void thin(EventList& list, int start, Match match) {
    int remembered = start;
    erase_rows(list, [&](const EventRow& r) {
        if (!match(r)) return false;
        if (r.data2 == remembered) return true;
        remembered = r.data2;
        return false;
    });
}

// Calls change(row) for every row of the whole track that lies in the range.
template <typename Change>
void each_in_range(EventList& list, int first, int last, Change change) {
    settle_held_rows(list);
    const MeasureRange range = measure_range(list, first, last);
    for (int k = 1, count = track_row_count(list); k <= count; ++k)
        if (EventRow& r = track_row(list, k); in_range(range, r)) change(r);
}

bool is_controller(const EventRow& r, int number) {
    return (r.status & 0xF0) == 0xB0 && is_channel_message(r.status) && r.data1 == number;
}

bool is_pitch_bend(const EventRow& r) { return (r.status & 0xF0) == 0xE0; }

}  // namespace

// With 480 clocks per measure, measures 2 to 3 give 480 to 1439, so neighbouring ranges never
// share a clock.
MeasureRange measure_range(const EventList& list, int first, int last) {
    MeasureRange range;
    range.from = static_cast<std::int32_t>((first - 1) * list.clocksPerMeasure);
    range.to = static_cast<std::int32_t>(last * list.clocksPerMeasure - 1);
    return range;
}

void channelize(EventList& list, int first, int last, int channel) {
    each_in_range(list, first, last, [&](EventRow& r) {
        // Channel 10 turns 0x93 into 0x99. A channel above 16 would carry into the upper four bits
        // and change the message type.
        if (is_channel_message(r.status))
            r.status = static_cast<std::uint8_t>((r.status & 0xF0) + channel - 1);
    });
}

void transpose(EventList& list, int first, int last, int interval) {
    each_in_range(list, first, last, [&](EventRow& r) {
        // Note-offs and note-ons shift and clamp alike, so a pair keeps matching note numbers.
        if (r.status >= 0x80 && r.status <= 0x9F)
            r.data1 = static_cast<std::uint8_t>(clamp(r.data1 + interval, 0, 127));
    });
}

void modify_velocity(EventList& list, int first, int last, int offset) {
    each_in_range(list, first, last, [&](EventRow& r) {
        if (is_note_on(r)) r.data2 = static_cast<std::uint8_t>(clamp(r.data2 + offset, 1, 127));
    });
}

void quantize(EventList& list, int first, int last, int clock) {
    if (clock < 1) return;
    settle_held_rows(list);
    const MeasureRange range = measure_range(list, first, last);
    for (int k = 1, count = track_row_count(list); k <= count; ++k) {
        EventRow& r = track_row(list, k);
        if (!is_note_on(r) || !in_range(range, r)) continue;
        const std::int32_t rest = r.time % clock;
        // On a grid of 120, time 540 has a remainder of 60 and goes back to 480, while 550 goes on
        // to 600.
        const std::int64_t by = rest <= clock / 2 ? -rest : clock - rest;
        const std::int32_t to = moved(r.time, by);
        // Covers notes already on the grid and moves that were refused; their note-offs stay put
        // too.
        if (to == r.time) continue;
        // The note-off is looked up while the note-on still has its old time, and it moves even
        // when it lies outside the range.
        if (const int off = find_track_note_off(list, k); off != 0) {
            EventRow& o = track_row(list, off);
            o.time = moved(o.time, by);
        }
        r.time = to;
    }
    // Sorting inside the loop would shift the rows that `k` and `off` point to.
    sort_track_rows(list);
}

void modify_duration(EventList& list, int first, int last, int offset) {
    each_in_range(list, first, last, [&](EventRow& r) {
        if (!is_note_off(r)) return;
        const std::int64_t to = static_cast<std::int64_t>(r.time) + offset;
        // Too early a time is raised to 1, but one past the 32-bit limit stays unchanged.
        r.time = to < 1 ? 1 : moved(r.time, offset);
    });
    sort_track_rows(list);
}

void delete_controller(EventList& list, int number) {
    erase_rows(list, [&](const EventRow& r) { return is_controller(r, number); });
}

void thin_controller(EventList& list, int number) {
    thin(list, 99, [&](const EventRow& r) { return is_controller(r, number); });
}

void delete_pitch_bend(EventList& list) { erase_rows(list, is_pitch_bend); }

void thin_pitch_bend(EventList& list) { thin(list, 0, is_pitch_bend); }

bool entry_is_empty(const char* text) {
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != ' ') return false;
    return true;
}

bool parse_entry(const char* text, int low, int high, int* value) {
    bool negative = false, digits = false, signSeen = false;
    long number = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // Blanks are skipped anywhere, so "1 2" reads as 12 and "- 5" as -5.
        if (*c == ' ') continue;
        if ((*c == '-' || *c == '+') && !signSeen && !digits) {
            negative = *c == '-';
            signSeen = true;
            continue;
        }
        if (*c < '0' || *c > '9') return false;
        digits = true;
        number = number * 10 + (*c - '0');
        // Testing after each digit also keeps the next multiplication from overflowing. `*value`
        // is written only on success.
        if (number > 1000000) return false;  // the fields hold four characters at most
    }
    if (!digits) return false;
    if (negative) number = -number;
    if (number < low || number > high) return false;
    *value = static_cast<int>(number);
    return true;
}
