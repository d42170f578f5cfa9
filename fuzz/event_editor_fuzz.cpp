// The event list and its editor on any track stream, with any signature and any sequence of
// the editor's keys and commands. Checked after every step: the list keeps its end row last,
// zero rows after it, its rows in time order, channel messages with data bytes of 7 bits; the
// rows held beyond the list likewise. Checked on leaving: the stream is well formed, within
// STREAM_SIZE, its measure count is right, and the user can always get out (a list too long
// to store writes nothing, and erasing rows makes it fit). A stream without no-operation items
// comes back byte for byte when nothing is changed.
//
// Half the runs open a take longer than the list (made from the input, up to the track's
// 8400 bytes), so that rows are held beyond it. Each range edit and extraction is checked
// against a plain model of it run on the rows of the stream stored before it: the stream
// stored after it holds exactly the rows the model gives, in time order, the held rows
// included; and after it the list is full whenever rows are still held.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "editor_keys.h"
#include "range_edits.h"

namespace {

EditorState e;
std::uint8_t stream[STREAM_SIZE];
std::uint8_t out[STREAM_SIZE];

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "event editor: %s\n", what);
    abort();
}

void check_row(const EventRow& r) {
    if (!is_channel_message(r.status) && r.status != ROW_MEASURE_END) fail("row kind");
    if (r.data1 > 0x7F || r.data2 > 0x7F) fail("data byte");
    if (r.time < 0) fail("negative time");
}

void check_list(const EventList& list) {
    if (list.eventCount < 1 || list.eventCount > EVENT_LIST_SIZE) fail("row count");
    if (row_at(list, list.eventCount).status != ROW_END) fail("end row not last");
    for (int i = list.eventCount + 1; i <= EVENT_LIST_SIZE; ++i) {
        const EventRow& r = row_at(list, i);
        if (r.status != 0 || r.time != 0 || r.data1 != 0 || r.data2 != 0) fail("row after end");
    }
    for (int i = 1; i < list.eventCount; ++i) {
        const EventRow& r = row_at(list, i);
        check_row(r);
        if (i > 1 && row_at(list, i - 1).time > r.time) fail("rows out of order");
    }
    if (list.heldCount < 0 || list.heldCount > HELD_ROWS_SIZE) fail("held count");
    for (int i = 0; i < list.heldCount; ++i) check_row(list.held[i]);
    for (int i = list.heldCount; i < HELD_ROWS_SIZE; ++i)
        if (list.held[i].status != 0 || list.held[i].time != 0) fail("held row after the last");
}

// After a range edit or an extraction: the whole track in time order, and rows are held only
// while the list is full.
void check_track(EventList& list) {
    for (int k = 2; k <= track_row_count(list); ++k)
        if (track_row(list, k - 1).time > track_row(list, k).time) fail("track out of order");
    if (list.heldCount > 0 && list.eventCount != EVENT_LIST_SIZE) fail("rows held, list not full");
}

// Walks the stored stream; returns its measure ends, fails unless it ends at `length`.
int check_stream(const std::uint8_t* s, int length) {
    if (length < 2 || length > STREAM_SIZE) fail("stream length");
    int measures = 0;
    for (int i = 1;;) {
        if (i >= length) fail("walk passed the data end");
        if (s[i - 1] <= MAX_TIMING_BYTE && s[i] == MARK_DATA_END) {
            if (i + 1 != length) fail("data end not at the stream length");
            return measures;
        }
        const int item = stream_item_length(s, i);
        if (item == 0) fail("not an item");
        if (item >= 3)
            for (int k = 2; k < item; ++k)
                if (s[i - 1 + k] > 0x7F) fail("stored data byte");
        if (item == 2 && s[i] == MARK_MEASURE_END) ++measures;
        i += item;
    }
}

// The stream walks to a data end without no-operation items: the form the store writes.
bool plain_stream(const std::uint8_t* s, int& length) {
    for (int i = 1; i < STREAM_SIZE;) {
        if (s[i - 1] <= MAX_TIMING_BYTE && s[i] == MARK_DATA_END) {
            length = i + 1;
            return true;
        }
        const int item = stream_item_length(s, i);
        if (item == 0 || (item == 2 && s[i] == MARK_OVERFLOW)) return false;
        for (int k = 2; k < item; ++k)
            if (s[i - 1 + k] > 0x7F) return false;
        i += item;
    }
    return false;
}

// Stores the list the way Esc does; a refusal writes nothing and erasing rows, as the user
// would, makes it fit.
void leave() {
    std::memset(out, 0xA5, sizeof out);
    std::uint16_t measures = 0, length = 0;
    while (!list_to_stream(e.list, out, measures, length)) {
        if (stream_bytes_needed(e.list) <= STREAM_SIZE) fail("refused a list that fits");
        for (std::uint8_t b : out)
            if (b != 0xA5) fail("refused store wrote");
        if (e.list.eventCount <= 1 && e.list.heldCount == 0) fail("an empty track does not fit");
        // Del on the first row; once the list is empty, any command (here a transposition
        // by nothing) brings the held rows up into it.
        if (e.list.eventCount > 1)
            delete_row(e.list, 1);
        else
            transpose(e.list, 1, 1, 0);
    }
    if (check_stream(out, length) != measures) fail("measure count");
}

// The rows of a stored stream, read item by item.
std::vector<EventRow> stored_rows(const std::uint8_t* s, int length) {
    std::vector<EventRow> rows;
    std::int32_t time = 0;
    for (int i = 0; i + 1 < length;) {
        if (s[i] == MARK_OVERFLOW) {
            time += CLOCKS_PER_OVERFLOW;
            ++i;
            continue;
        }
        time += s[i];
        const std::uint8_t status = s[i + 1];
        if (status == MARK_DATA_END) break;
        const int data = status == MARK_MEASURE_END ? 0 : channel_data_count(status);
        rows.push_back({time, status, data > 0 ? s[i + 2] : std::uint8_t{0},
                        data > 1 ? s[i + 3] : std::uint8_t{0}});
        i += 2 + data;
    }
    return rows;
}

// The track's rows as the stream stores them now; false when it does not fit.
bool rows_now(std::vector<EventRow>& rows) {
    std::uint16_t measures = 0, length = 0;
    if (!list_to_stream(e.list, out, measures, length)) return false;
    if (check_stream(out, length) != measures) fail("measure count");
    rows = stored_rows(out, length);
    return true;
}

bool same(const EventRow& a, const EventRow& b) {
    return a.time == b.time && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2;
}

// The plain model of each command, on the stored rows.
enum Command {
    CHANNELIZE,
    TRANSPOSE,
    VELOCITY,
    QUANTIZE,
    DURATION,
    DELETE_CC,
    THIN_CC,
    DELETE_PB,
    THIN_PB
};

int clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

void model(std::vector<EventRow>& rows, Command command, int first, int last, int value) {
    const std::int64_t from = static_cast<std::int64_t>(first - 1) * e.list.clocksPerMeasure;
    const std::int64_t to = static_cast<std::int64_t>(last) * e.list.clocksPerMeasure - 1;
    const auto inside = [&](const EventRow& r) { return r.time >= from && r.time <= to; };
    const auto by_time = [](const EventRow& a, const EventRow& b) { return a.time < b.time; };
    const auto erase_if = [&](auto pick) {
        std::vector<EventRow> kept;
        for (const EventRow& r : rows)
            if (!pick(r)) kept.push_back(r);
        rows = kept;
    };
    const auto thin = [&](int remembered, auto match) {
        erase_if([&](const EventRow& r) {
            if (!match(r)) return false;
            if (r.data2 == remembered) return true;
            remembered = r.data2;
            return false;
        });
    };
    const auto controller = [&](const EventRow& r) {
        return (r.status & 0xF0) == 0xB0 && r.data1 == value;
    };
    const auto bend = [](const EventRow& r) { return (r.status & 0xF0) == 0xE0; };
    switch (command) {
    case CHANNELIZE:
        for (EventRow& r : rows)
            if (inside(r) && is_channel_message(r.status))
                r.status = static_cast<std::uint8_t>((r.status & 0xF0) + value - 1);
        break;
    case TRANSPOSE:
        for (EventRow& r : rows)
            if (inside(r) && r.status >= 0x80 && r.status <= 0x9F)
                r.data1 = static_cast<std::uint8_t>(clamp(r.data1 + value, 0, 127));
        break;
    case VELOCITY:
        for (EventRow& r : rows)
            if (inside(r) && is_note_on(r))
                r.data2 = static_cast<std::uint8_t>(clamp(r.data2 + value, 1, 127));
        break;
    case QUANTIZE:
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EventRow& r = rows[k];
            if (!is_note_on(r) || !inside(r)) continue;
            const std::int32_t rest = r.time % value;
            const std::int32_t by = rest <= value / 2 ? -rest : value - rest;
            if (by == 0 || static_cast<std::int64_t>(r.time) + by > INT32_MAX) continue;
            // the note-off moves with its note, unless that would take it below clock 0
            for (std::size_t j = k + 1; j < rows.size(); ++j)
                if (is_note_off(rows[j]) && rows[j].data1 == r.data1) {
                    const std::int64_t moved = static_cast<std::int64_t>(rows[j].time) + by;
                    if (moved >= 0 && moved <= INT32_MAX)
                        rows[j].time = static_cast<std::int32_t>(moved);
                    break;
                }
            r.time += by;
        }
        std::stable_sort(rows.begin(), rows.end(), by_time);
        break;
    case DURATION:
        for (EventRow& r : rows)
            if (inside(r) && is_note_off(r)) {
                const std::int64_t moved = static_cast<std::int64_t>(r.time) + value;
                if (moved < 1)
                    r.time = 1;
                else if (moved <= INT32_MAX)
                    r.time = static_cast<std::int32_t>(moved);
            }
        std::stable_sort(rows.begin(), rows.end(), by_time);
        break;
    case DELETE_CC: erase_if(controller); break;
    case THIN_CC: thin(99, controller); break;
    case DELETE_PB: erase_if(bend); break;
    case THIN_PB: thin(0, bend); break;
    }
}

void run(Command command, int first, int last, int value) {
    std::vector<EventRow> expected;
    const bool before = rows_now(expected);
    switch (command) {
    case CHANNELIZE: channelize(e.list, first, last, value); break;
    case TRANSPOSE: transpose(e.list, first, last, value); break;
    case VELOCITY: modify_velocity(e.list, first, last, value); break;
    case QUANTIZE: quantize(e.list, first, last, value); break;
    case DURATION: modify_duration(e.list, first, last, value); break;
    case DELETE_CC: delete_controller(e.list, value); break;
    case THIN_CC: thin_controller(e.list, value); break;
    case DELETE_PB: delete_pitch_bend(e.list); break;
    case THIN_PB: thin_pitch_bend(e.list); break;
    }
    check_list(e.list);
    check_track(e.list);
    std::vector<EventRow> after;
    if (!before || !rows_now(after)) return;
    model(expected, command, first, last, value);
    if (after.size() != expected.size()) fail("the edit left another number of rows");
    for (std::size_t k = 0; k < after.size(); ++k)
        if (!same(after[k], expected[k])) fail("the edit differs from its model");
}

// A take longer than the list, as a keyboard with aftertouch, controllers and bends leaves
// it: items drawn from a generator seeded by the input until the track's bytes are used.
void make_long_take(FuzzedDataProvider& in) {
    std::minstd_rand random(in.ConsumeIntegral<std::uint32_t>());
    const int limit = in.ConsumeIntegralInRange<int>(STREAM_SIZE / 2, STREAM_SIZE);
    int at = 0;
    const auto put = [&](std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) stream[at++] = b;
    };
    const auto data = [&] { return static_cast<std::uint8_t>(random() % 128); };
    while (at + 6 <= limit) {
        const unsigned kind = random() % 16;
        const auto timing =
            static_cast<std::uint8_t>(random() % 8 == 0 ? random() % 240 : random() % 4);
        const auto channel = static_cast<std::uint8_t>(random() % 3);
        if (kind == 0)
            put({MARK_OVERFLOW});
        else if (kind == 1)
            put({timing, MARK_MEASURE_END});
        else if (kind < 9)
            put({timing, static_cast<std::uint8_t>(0xD0 + channel), data()});
        else if (kind < 11)
            put({timing, static_cast<std::uint8_t>(0x90 + channel),
                 static_cast<std::uint8_t>(60 + random() % 4),
                 static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : data())});
        else if (kind < 12)
            put({timing, static_cast<std::uint8_t>(0x80 + channel),
                 static_cast<std::uint8_t>(60 + random() % 4), data()});
        else if (kind < 14)
            put({timing, static_cast<std::uint8_t>(0xB0 + channel),
                 static_cast<std::uint8_t>(random() % 2 ? 1 : 7),
                 static_cast<std::uint8_t>(random() % 3)});
        else
            put({timing, static_cast<std::uint8_t>(0xE0 + channel), data(),
                 static_cast<std::uint8_t>(64 + random() % 2)});
    }
    put({0x00, MARK_DATA_END});
}

void apply_key(FuzzedDataProvider& in) {
    static constexpr std::uint8_t KEYS[] = {EDIT_HOME,  EDIT_UP,  EDIT_PGUP, EDIT_LEFT,
                                            EDIT_RIGHT, EDIT_END, EDIT_DOWN, EDIT_PGDN};
    const auto first = [&] { return in.ConsumeIntegralInRange<int>(1, LAST_RANGE_MEASURE); };
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: move_editor_cursor(e, in.PickValueInArray(KEYS)); break;
    case 1:
        e.cursorColumn =
            in.PickValueInArray({COLUMN_MEASURE, COLUMN_BEAT, COLUMN_CLOCK, COLUMN_CHANNEL,
                                 COLUMN_EVENT, COLUMN_PITCH, COLUMN_VELOCITY, COLUMN_DURATION});
        break;
    case 2: change_field(e, true); break;
    case 3: change_field(e, false); break;
    case 4: {
        const bool up = in.ConsumeBool();
        for (int n = bracket_presses(e); n > 0; --n) change_field(e, up);
        break;
    }
    case 5: insert_event(e); break;
    case 6: erase_event(e); break;
    case 7: e.cursorRow = in.ConsumeIntegralInRange<int>(FIRST_EVENT_ROW, LAST_EVENT_ROW); break;
    case 8: {
        const int f = first();
        run(CHANNELIZE, f, in.ConsumeIntegralInRange<int>(f, 255),
            in.ConsumeIntegralInRange<int>(1, 16));
        break;
    }
    case 9: {
        const int f = first();
        run(TRANSPOSE, f, in.ConsumeIntegralInRange<int>(f, 255),
            in.ConsumeIntegralInRange<int>(-127, 127));
        break;
    }
    case 10: {
        const int f = first();
        run(VELOCITY, f, in.ConsumeIntegralInRange<int>(f, 255),
            in.ConsumeIntegralInRange<int>(-126, 126));
        break;
    }
    case 11: {
        const int f = first();
        run(QUANTIZE, f, in.ConsumeIntegralInRange<int>(f, 255),
            in.ConsumeIntegralInRange<int>(1, e.list.clocksPerMeasure));
        break;
    }
    case 12: {
        const int f = first();
        run(DURATION, f, in.ConsumeIntegralInRange<int>(f, 255),
            in.ConsumeIntegralInRange<int>(-999, 9999));
        break;
    }
    case 13:
        run(in.ConsumeBool() ? DELETE_CC : THIN_CC, 1, 1, in.ConsumeIntegralInRange<int>(1, 127));
        break;
    case 14: run(in.ConsumeBool() ? DELETE_PB : THIN_PB, 1, 1, 0); break;
    default:
        // A run of the same key, as a held key gives.
        for (int n = in.ConsumeIntegralInRange<int>(1, 64), up = in.ConsumeBool(); n > 0; --n)
            change_field(e, up);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto beats = in.ConsumeIntegral<std::uint8_t>();
    const auto unit = in.ConsumeIntegral<std::uint8_t>();
    // The stream: the track buffer's first bytes; the rest keeps whatever was there before,
    // as a track buffer does.
    if (in.ConsumeBool()) {
        make_long_take(in);
    } else {
        const std::size_t streamBytes = in.ConsumeIntegralInRange<std::size_t>(0, STREAM_SIZE);
        const auto bytes = in.ConsumeBytes<std::uint8_t>(streamBytes);
        if (!bytes.empty()) std::memcpy(stream, bytes.data(), bytes.size());
    }

    stream_to_list(e.list, stream, beats, unit);
    reset_editor_view(e);
    check_list(e.list);
    if (e.list.clocksPerBeat < 1 || e.list.clocksPerMeasure < 1) fail("units");

    int length = 0;
    if (plain_stream(stream, length)) {
        std::uint16_t measures = 0, stored = 0;
        if (!list_to_stream(e.list, out, measures, stored)) fail("an unchanged track refused");
        if (stored != length || std::memcmp(out, stream, static_cast<std::size_t>(length)) != 0)
            fail("unchanged track not byte for byte");
    }

    for (int steps = 0; in.remaining_bytes() > 0 && steps < 200; ++steps) {
        apply_key(in);
        check_list(e.list);
    }
    leave();
    return 0;
}
