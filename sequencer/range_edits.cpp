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
    const std::int64_t to = static_cast<std::int64_t>(time) + by;
    if (to > std::numeric_limits<std::int32_t>::max() || to < 0) return time;
    return static_cast<std::int32_t>(to);
}

// Erases the rows that `erase` picks, looking at the same index again after each erasure.
template <typename Pick>
void erase_rows(EventList& list, Pick erase) {
    for (int i = 1; i <= list.eventCount;) {
        if (row_at(list, i).status != ROW_END && erase(row_at(list, i)))
            delete_row(list, i);
        else
            ++i;
    }
}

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

bool is_controller(const EventRow& r, int number) {
    return (r.status & 0xF0) == 0xB0 && is_channel_message(r.status) && r.data1 == number;
}

bool is_pitch_bend(const EventRow& r) { return (r.status & 0xF0) == 0xE0; }

}  // namespace

MeasureRange measure_range(const EventList& list, int first, int last) {
    MeasureRange range;
    range.from = static_cast<std::int32_t>((first - 1) * list.clocksPerMeasure);
    range.to = static_cast<std::int32_t>(last * list.clocksPerMeasure - 1);
    return range;
}

void channelize(EventList& list, int first, int last, int channel) {
    const MeasureRange range = measure_range(list, first, last);
    for (int i = 1; i <= list.eventCount; ++i) {
        EventRow& r = row_at(list, i);
        if (is_channel_message(r.status) && in_range(range, r))
            r.status = static_cast<std::uint8_t>((r.status & 0xF0) + channel - 1);
    }
}

void transpose(EventList& list, int first, int last, int interval) {
    const MeasureRange range = measure_range(list, first, last);
    for (int i = 1; i <= list.eventCount; ++i) {
        EventRow& r = row_at(list, i);
        if (r.status >= 0x80 && r.status <= 0x9F && in_range(range, r))
            r.data1 = static_cast<std::uint8_t>(clamp(r.data1 + interval, 0, 127));
    }
}

void modify_velocity(EventList& list, int first, int last, int offset) {
    const MeasureRange range = measure_range(list, first, last);
    for (int i = 1; i <= list.eventCount; ++i) {
        EventRow& r = row_at(list, i);
        if (is_note_on(r) && in_range(range, r))
            r.data2 = static_cast<std::uint8_t>(clamp(r.data2 + offset, 1, 127));
    }
}

void quantize(EventList& list, int first, int last, int clock) {
    if (clock < 1) return;
    const MeasureRange range = measure_range(list, first, last);
    for (int i = 1; i < list.eventCount; ++i) {
        EventRow& r = row_at(list, i);
        if (!is_note_on(r) || !in_range(range, r)) continue;
        const std::int32_t rest = r.time % clock;
        const std::int64_t by = rest <= clock / 2 ? -rest : clock - rest;
        const std::int32_t to = moved(r.time, by);
        if (to == r.time) continue;
        if (const int off = find_note_off(list, i); off != 0) {
            EventRow& o = row_at(list, off);
            o.time = moved(o.time, by);
        }
        r.time = to;
    }
    sort_event_list(list);
}

void modify_duration(EventList& list, int first, int last, int offset) {
    const MeasureRange range = measure_range(list, first, last);
    for (int i = 1; i < list.eventCount; ++i) {
        EventRow& r = row_at(list, i);
        if (!is_note_off(r) || !in_range(range, r)) continue;
        const std::int64_t to = static_cast<std::int64_t>(r.time) + offset;
        r.time = to < 1 ? 1 : moved(r.time, offset);
    }
    sort_event_list(list);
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
        if (*c == ' ') continue;
        if ((*c == '-' || *c == '+') && !signSeen && !digits) {
            negative = *c == '-';
            signSeen = true;
            continue;
        }
        if (*c < '0' || *c > '9') return false;
        digits = true;
        number = number * 10 + (*c - '0');
        if (number > 1000000) return false;  // the fields hold four characters at most
    }
    if (!digits) return false;
    if (negative) number = -number;
    if (number < low || number > high) return false;
    *value = static_cast<int>(number);
    return true;
}
