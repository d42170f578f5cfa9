// The event list and its editor on any track stream, with any signature and any sequence of
// the editor's keys and commands. Checked after every step: the list keeps its end row last,
// zero rows after it, its rows in time order, channel messages with data bytes of 7 bits.
// Checked on leaving: the stream is well formed, within STREAM_SIZE, its measure count is
// right, and the user can always get out (a list too long to store writes nothing, and
// erasing rows makes it fit). A stream without no-operation items comes back byte for byte
// when nothing is changed.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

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

void check_list(const EventList& list) {
    if (list.eventCount < 1 || list.eventCount > EVENT_LIST_SIZE) fail("row count");
    if (row_at(list, list.eventCount).status != ROW_END) fail("end row not last");
    for (int i = list.eventCount + 1; i <= EVENT_LIST_SIZE; ++i) {
        const EventRow& r = row_at(list, i);
        if (r.status != 0 || r.time != 0 || r.data1 != 0 || r.data2 != 0) fail("row after end");
    }
    for (int i = 1; i < list.eventCount; ++i) {
        const EventRow& r = row_at(list, i);
        if (!is_channel_message(r.status) && r.status != ROW_MEASURE_END) fail("row kind");
        if (r.data1 > 0x7F || r.data2 > 0x7F) fail("data byte");
        if (r.time < 0) fail("negative time");
        if (i > 1 && row_at(list, i - 1).time > r.time) fail("rows out of order");
    }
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
        if (e.list.eventCount <= 1) fail("an empty list does not fit");
        delete_row(e.list, 1);
    }
    if (check_stream(out, length) != measures) fail("measure count");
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
        channelize(e.list, f, in.ConsumeIntegralInRange<int>(f, 255),
                   in.ConsumeIntegralInRange<int>(1, 16));
        break;
    }
    case 9: {
        const int f = first();
        transpose(e.list, f, in.ConsumeIntegralInRange<int>(f, 255),
                  in.ConsumeIntegralInRange<int>(-127, 127));
        break;
    }
    case 10: {
        const int f = first();
        modify_velocity(e.list, f, in.ConsumeIntegralInRange<int>(f, 255),
                        in.ConsumeIntegralInRange<int>(-126, 126));
        break;
    }
    case 11: {
        const int f = first();
        quantize(e.list, f, in.ConsumeIntegralInRange<int>(f, 255),
                 in.ConsumeIntegralInRange<int>(1, e.list.clocksPerMeasure));
        break;
    }
    case 12: {
        const int f = first();
        modify_duration(e.list, f, in.ConsumeIntegralInRange<int>(f, 255),
                        in.ConsumeIntegralInRange<int>(-999, 9999));
        break;
    }
    case 13: {
        const int n = in.ConsumeIntegralInRange<int>(1, 127);
        if (in.ConsumeBool())
            delete_controller(e.list, n);
        else
            thin_controller(e.list, n);
        break;
    }
    case 14:
        if (in.ConsumeBool())
            delete_pitch_bend(e.list);
        else
            thin_pitch_bend(e.list);
        break;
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
    const std::size_t streamBytes = in.ConsumeIntegralInRange<std::size_t>(0, STREAM_SIZE);
    const auto bytes = in.ConsumeBytes<std::uint8_t>(streamBytes);
    if (!bytes.empty()) std::memcpy(stream, bytes.data(), bytes.size());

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
