// The measure-range edits and the extraction on the list, each checked on the stream the list
// stores, and the entries of their dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "range_edits.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Shared by the helpers and all the tests here. set_rows or edited_take refills it before an edit,
// and stored_rows reads it, so a test can also run a second edit on what the first one left.
EventList list;

// An event in a form that can be written as a literal and compared whole. Times are absolute
// ticks, and data bytes that a message does not have are 0, on both sides of a comparison.
struct Row {
    std::int32_t time;
    std::uint8_t status, data1, data2;
    bool operator==(const Row&) const = default;
};

// Fills the list by hand. Loading an empty stream first puts the list into a valid state in 4/4,
// then the rows are written over it from row 1. The rows must be in time order, since a stream
// stores the gaps between them.
void set_rows(std::vector<Row> rows) {
    std::uint8_t empty[STREAM_SIZE] = {0x00, 0xFC};
    stream_to_list(list, empty, 4, 4);
    // The end row takes the time of the last event, or 0 when there is none; the time is read
    // before the row is appended.
    rows.push_back({rows.empty() ? 0 : rows.back().time, 0xFC, 0, 0});
    for (std::size_t i = 0; i < rows.size(); ++i)
        row_at(list, static_cast<int>(i) + 1) = {rows[i].time, rows[i].status, rows[i].data1,
                                                 rows[i].data2};
    // The count includes the end row: six events give 7, and row 7 holds the 0xFC.
    list.eventCount = static_cast<int>(rows.size());
}

// The rows before the end row, as the stored stream brings them back.
std::vector<Row> stored_rows() {
    static std::uint8_t stream[STREAM_SIZE];
    std::uint16_t measures = 0, length = 0;
    // Storing and loading again means the tests compare what a saved track would hold, not just
    // the rows in memory. The list itself stays usable, and the duration test edits it again after
    // this.
    EXPECT_TRUE(list_to_stream(list, stream, measures, length));
    EventList& back = *new EventList;
    stream_to_list(back, stream, 4, 4);
    std::vector<Row> out;
    // Stops before eventCount, because that row is the 0xFC end row and not an event.
    for (int i = 1; i < back.eventCount; ++i) {
        const EventRow& r = row_at(back, i);
        out.push_back({r.time, r.status, r.data1, r.data2});
    }
    delete &back;
    return out;
}

}  // namespace

TEST(RangeEdits, ChannelizeMeasures1To2In4Over4) {
    set_rows({{0, 0x90, 60, 64},
              {480, 0xF9, 0, 0},
              {700, 0xB3, 7, 100},
              {959, 0xE5, 0, 64},
              {959, 0xC2, 4, 0},
              {960, 0x80, 60, 0}});
    // The user's channel 10 is stored as 9 in the low four bits, so 0x90 becomes 0x99. A 4/4
    // measure is 480 ticks, so measures 1 to 2 cover 0 to 959: the events at 959 change and the
    // one at 960, the first tick of measure 3, does not. The measure end 0xF9 is no channel
    // message and keeps its value.
    channelize(list, 1, 2, 10);
    EXPECT_EQ(stored_rows(), (std::vector<Row>{{0, 0x99, 60, 64},
                                               {480, 0xF9, 0, 0},
                                               {700, 0xB9, 7, 100},
                                               {959, 0xE9, 0, 64},
                                               {959, 0xC9, 4, 0},
                                               {960, 0x80, 60, 0}}));
}

TEST(RangeEdits, TransposeAndVelocityAreKeptInTheirRanges) {
    struct Case {
        const char* what;
        // Transpose and velocity share this shape: list, first measure, last measure, amount.
        void (*edit)(EventList&, int, int, int);
        int value;
        std::vector<Row> rows, expected;
    };
    // Unlike the transposition during play, this edit leaves key pressure (0xA0) alone, and its
    // lower limit is 0: 30 - 99 = -69 becomes 0. Note-offs move with their notes, in both forms,
    // 0x80 and 0x90 with velocity 0. In the velocity cases the 0x90 with velocity 0 must stay 0,
    // since raising it would turn a note-off into a note-on.
    const Case cases[] = {
        {"transpose +12 stops at 127",
         transpose,
         12,
         {{0, 0x90, 120, 64}, {10, 0x80, 120, 0}, {20, 0xA0, 120, 5}},
         {{0, 0x90, 127, 64}, {10, 0x80, 127, 0}, {20, 0xA0, 120, 5}}},
        {"transpose -99 stops at 0",
         transpose,
         -99,
         {{0, 0x90, 30, 64}, {10, 0x90, 30, 0}, {20, 0xB0, 30, 5}},
         {{0, 0x90, 0, 64}, {10, 0x90, 0, 0}, {20, 0xB0, 30, 5}}},
        {"velocity -126 leaves note-ons at 1 and note-offs alone",
         modify_velocity,
         -126,
         {{0, 0x90, 60, 127}, {5, 0x91, 61, 1}, {10, 0x90, 60, 0}, {20, 0x80, 61, 40}},
         {{0, 0x90, 60, 1}, {5, 0x91, 61, 1}, {10, 0x90, 60, 0}, {20, 0x80, 61, 40}}},
        {"velocity +126 stops at 127",
         modify_velocity,
         126,
         {{0, 0x90, 60, 2}, {10, 0xA0, 60, 2}},
         {{0, 0x90, 60, 127}, {10, 0xA0, 60, 2}}},
        {"only the range changes",
         transpose,
         1,
         {{479, 0x90, 60, 64}, {480, 0x90, 60, 64}, {959, 0x90, 60, 64}, {960, 0x90, 60, 64}},
         {{479, 0x90, 60, 64}, {480, 0x90, 61, 64}, {959, 0x90, 61, 64}, {960, 0x90, 60, 64}}},
    };
    for (const auto& c : cases) {
        set_rows(c.rows);
        // The case is picked out by its text, so renaming it in the table would run it over
        // measures 1 to 255 and change all four of its notes. With range 2 to 2 the ticks 480 and
        // 959 are the first and last inside.
        const bool rangeCase = std::strcmp(c.what, "only the range changes") == 0;
        c.edit(list, rangeCase ? 2 : 1, rangeCase ? 2 : 255, c.value);
        EXPECT_EQ(stored_rows(), c.expected) << c.what;
    }
}

TEST(RangeEdits, QuantizeMovesNotesToTheGridWithTheirNoteOffs) {
    // clock 60: 89 goes to 60 (29 left), 90 to 60 (30, half the clock, rounds down), 91 to 120
    set_rows({{89, 0x90, 60, 64},
              {90, 0x90, 61, 64},
              {91, 0x90, 62, 64},
              {100, 0x80, 60, 0},
              {110, 0x81, 61, 0},
              {130, 0x90, 62, 0},
              {200, 0x90, 63, 64}});  // no note-off: moved alone
    // A note-off moves by the same amount as its note-on, which keeps the length: 89 goes back 29,
    // so 100 becomes 71; 91 goes forward 29, so 130 becomes 159. The pair is found by note number
    // and not by channel: the 0x81 for note 61 follows the 0x90 at 90 from 110 to 80. The rows
    // must also be put back in time order, as 71 and 80 now come before 120.
    quantize(list, 1, 1, 60);
    EXPECT_EQ(stored_rows(), (std::vector<Row>{{60, 0x90, 60, 64},
                                               {60, 0x90, 61, 64},
                                               {71, 0x80, 60, 0},
                                               {80, 0x81, 61, 0},
                                               {120, 0x90, 62, 64},
                                               {159, 0x90, 62, 0},
                                               {180, 0x90, 63, 64}}));
}

TEST(RangeEdits, QuantizeWalksTheWholeRangePastAMovedNoteOff) {
    // the note at 450 moves to 480 and its note-off past the end of measure 1; the note at 460
    // after it in the list is still in the range and is quantized too
    set_rows({{450, 0x90, 61, 64},
              {455, 0x80, 61, 0},
              {460, 0x90, 62, 64},
              {465, 0x80, 62, 0},
              {500, 0x90, 63, 64},
              {510, 0x80, 63, 0}});
    // With clock 120, 450 leaves 90 and 460 leaves 100, so both go up to 480, and their note-offs
    // gain 30 and 20 to meet at 485. Meeting rows keep their order, note 61 before 62. The note at
    // 500 lies in measure 2; were it taken too, it would go to 480.
    quantize(list, 1, 1, 120);
    EXPECT_EQ(stored_rows(), (std::vector<Row>{{480, 0x90, 61, 64},
                                               {480, 0x90, 62, 64},
                                               {485, 0x80, 61, 0},
                                               {485, 0x80, 62, 0},
                                               {500, 0x90, 63, 64},
                                               {510, 0x80, 63, 0}}));
}

TEST(RangeEdits, DurationModifyMovesNoteOffsAndNeverBelowClock1) {
    set_rows({{0, 0x90, 60, 64},
              {10, 0x90, 61, 64},
              {30, 0x80, 60, 0},
              {40, 0x90, 61, 0},
              {600, 0x80, 62, 0}});
    // Works on the note-offs by their own times, without looking for a note-on: 30 - 50 and 40 -
    // 50 are both below 1 and become 1. For note 61 the note-off now comes before its note-on at
    // 10. The one at 600 is in measure 2 and stays.
    modify_duration(list, 1, 1, -50);
    EXPECT_EQ(stored_rows(), (std::vector<Row>{{0, 0x90, 60, 64},
                                               {1, 0x80, 60, 0},
                                               {1, 0x90, 61, 0},
                                               {10, 0x90, 61, 64},
                                               {600, 0x80, 62, 0}}));
    // Runs on the list as the first edit left it. With measure 2 now in the range, 600 becomes 700
    // although note 62 has no note-on at all; the two note-offs at 1 go to 101, so it is still the
    // fifth row.
    modify_duration(list, 1, 2, 100);
    EXPECT_EQ(stored_rows()[4], (Row{700, 0x80, 62, 0}));
}

TEST(RangeEdits, ExtractionErasesAndThinsControllersAndPitchBends) {
    struct Case {
        const char* what;
        // One argument only, so edits that need a controller number are wrapped in lambdas without
        // captures, which convert to this pointer type.
        void (*edit)(EventList&);
        std::vector<Row> rows, expected;
    };
    // Thinning drops an event whose value equals the last one seen for that controller, whatever
    // its channel: the 0xB1 at time 2 goes because 100 was just seen on 0xB0. Another controller
    // in between, such as 8 at time 3, is kept and does not disturb the comparison. The starting
    // value counts as already seen, so a first 99 for controller 1, or a first bend with MSB 0, is
    // dropped too.
    const Case cases[] = {
        {"thin controller 7 over 100 100 100 90 90 100",
         [](EventList& l) { thin_controller(l, 7); },
         {{0, 0xB0, 7, 100},
          {1, 0xB0, 7, 100},
          {2, 0xB1, 7, 100},
          {3, 0xB0, 8, 90},
          {4, 0xB0, 7, 90},
          {5, 0xB2, 7, 90},
          {6, 0xB0, 7, 100}},
         {{0, 0xB0, 7, 100}, {3, 0xB0, 8, 90}, {4, 0xB0, 7, 90}, {6, 0xB0, 7, 100}}},
        {"thin controller 1 starts from 99",
         [](EventList& l) { thin_controller(l, 1); },
         {{0, 0xB0, 1, 99}, {1, 0xB0, 1, 99}, {2, 0xB0, 1, 50}},
         {{2, 0xB0, 1, 50}}},
        {"thin pitch bend compares the MSB and starts from 0",
         thin_pitch_bend,
         {{0, 0xE0, 5, 0}, {1, 0xE0, 0, 64}, {2, 0xE1, 5, 64}, {3, 0xE0, 0, 65}},
         {{1, 0xE0, 0, 64}, {3, 0xE0, 0, 65}}},
        {"delete controller 64 on every channel",
         [](EventList& l) { delete_controller(l, 64); },
         {{0, 0xB0, 64, 127},
          {0, 0x90, 64, 64},
          {1, 0xBF, 64, 0},
          {2, 0xB0, 65, 0},
          {3, 0xF9, 0, 0},
          {4, 0xB3, 64, 0}},
         {{0, 0x90, 64, 64}, {2, 0xB0, 65, 0}, {3, 0xF9, 0, 0}}},
        {"delete pitch bend",
         delete_pitch_bend,
         {{0, 0xE0, 0, 64}, {1, 0xEF, 1, 2}, {2, 0xB0, 1, 2}, {3, 0xE3, 0, 0}},
         {{2, 0xB0, 1, 2}}},
    };
    for (const auto& c : cases) {
        set_rows(c.rows);
        c.edit(list);
        EXPECT_EQ(stored_rows(), c.expected) << c.what;
        // Erasing has to move the end row up with the events and lower eventCount to match.
        EXPECT_EQ(row_at(list, list.eventCount).status, 0xFC) << c.what;
        // The row after the end must be cleared, so no leftover of the longer list stands behind
        // the 0xFC.
        EXPECT_EQ(row_at(list, list.eventCount + 1).status, 0) << c.what;
    }
}

TEST(RangeEdits, Entries) {
    struct Case {
        const char* text;
        int low, high;
        bool ok;
        int value;
    };
    // Spaces are skipped wherever they stand, so "2 5" is 25. A minus or plus counts only in front
    // and needs a digit after it, which rules out "-", "1-" and "--1". Both limits belong to the
    // range: 255 and -999 pass, 256 and 0 do not.
    for (const Case c :
         {Case{"1", 1, 255, true, 1}, Case{" 12", 1, 255, true, 12}, Case{"2 5", 1, 255, true, 25},
          Case{"255", 1, 255, true, 255}, Case{"256", 1, 255, false, 0},
          Case{"0", 1, 255, false, 0}, Case{"-99", -127, 127, true, -99},
          Case{"+5", -127, 127, true, 5}, Case{"-", -127, 127, false, 0},
          Case{"1-", -127, 127, false, 0}, Case{"--1", -127, 127, false, 0},
          Case{"x", 1, 16, false, 0}, Case{"", 1, 16, false, 0}, Case{"   ", 1, 16, false, 0},
          Case{"-999", -999, 9999, true, -999}}) {
        int value = 0;
        EXPECT_EQ(parse_entry(c.text, c.low, c.high, &value), c.ok) << '"' << c.text << '"';
        // After a refused entry the value is not looked at, so the tests fix nothing about it.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // Blanks count as empty here, while parse_entry refuses them; a caller has to ask this first
    // to tell an empty field from a bad one.
    EXPECT_TRUE(entry_is_empty("   "));
    EXPECT_FALSE(entry_is_empty(" 1 "));
}

// A take longer than the list: a run of aftertouch fills the list's 2199 rows, and the events
// the edits are tried on lie beyond it, among the held rows (or straddle the two).
namespace {

// Writes a stream without the list's code, so an error in storing cannot hide behind the same
// error in loading. The rows must be in time order: a negative gap would write no timing byte at
// all.
Bytes encode(const std::vector<Row>& rows) {
    Bytes s;
    std::int32_t previous = 0;
    for (const Row& r : rows) {
        // A timing byte holds 0 to 239, and each 0xF8 before it adds 240. A gap of 500 becomes
        // 0xF8, 0xF8, 20; a gap of exactly 240 becomes 0xF8, 0, because a timing byte must still
        // come before the status.
        for (std::int32_t gap = r.time - previous; gap >= 0; gap -= 240) {
            if (gap < 240) {
                s.push_back(static_cast<std::uint8_t>(gap));
                break;
            }
            s.push_back(0xF8);
        }
        previous = r.time;
        s.push_back(r.status);
        // A measure end has no data bytes, so the next timing byte follows it directly.
        if (r.status == 0xF9) continue;
        s.push_back(r.data1);
        if (channel_data_count(r.status) == 2) s.push_back(r.data2);
    }
    s.insert(s.end(), {0x00, 0xFC});
    return s;
}

// The rows of a stored stream, read without the list's own code.
std::vector<Row> decode(const std::uint8_t* s, int length) {
    std::vector<Row> rows;
    std::int32_t time = 0;
    for (int i = 0; i < length;) {
        // In the timing place 0xF8 stands alone and adds 240 ticks; the item's own timing byte is
        // still to come.
        if (s[i] == 0xF8) {
            time += 240;
            ++i;
            continue;
        }
        time += s[i];
        const std::uint8_t status = s[i + 1];
        // The data end closes the track and is not returned, so the result compares directly with
        // rows that have no end row.
        if (status == 0xFC) break;
        const int data = status == 0xF9 ? 0 : channel_data_count(status);
        // Missing data bytes are filled with 0 as in the literals; reading on would pick up the
        // next item's bytes.
        rows.push_back({time, status, data > 0 ? s[i + 2] : std::uint8_t{0},
                        data > 1 ? s[i + 3] : std::uint8_t{0}});
        // Timing byte and status make 2, plus the data: 2 for a measure end, 3 for aftertouch, 4
        // for a note.
        i += 2 + data;
    }
    return rows;
}

// What the aftertouch run ends before: measure 6 (time 2400) and after it, all held.
constexpr std::int32_t HELD_FROM = 2400;

// Builds the take that the edits are tried on. The first 2199 rows fill the list and the 16 from
// time 2300 on are held, so an edit has to treat both places as one track.
std::vector<Row> long_take() {
    std::vector<Row> rows;
    // 2194 aftertouch events one clock apart and the measure ends at 480 .. 1920: 2198 rows.
    for (std::int32_t t = 0; t < 2194; ++t) {
        // The measure end goes in before the event of the same tick, since that event already
        // belongs to the next measure.
        if (t > 0 && t % 480 == 0) rows.push_back({t, 0xF9, 0, 0});
        rows.push_back({t, 0xD0, static_cast<std::uint8_t>(t % 128), 0});
    }
    // straddling the list's end: a note in measure 5, the list's last row, whose note-off is
    // held after a measure end it can be moved back past
    rows.push_back({2195, 0x90, 50, 90});
    // This extra measure end lies inside measure 5. The ranges go by time, 480 ticks a measure,
    // and not by counting 0xF9: measure 6 is 2400 to 2879 in all the cases, even though one more
    // measure end has passed by then.
    rows.push_back({2300, 0xF9, 0, 0});
    rows.push_back({2389, 0x80, 50, 0});
    // measure 6
    rows.push_back({2400, 0xF9, 0, 0});
    rows.push_back({2489, 0x91, 60, 64});
    rows.push_back({2520, 0x81, 60, 0});
    // Thinning controller 7 must drop the second 100 here and also the 90 at 2960, a measure
    // later, because the last value is remembered across measures.
    rows.push_back({2600, 0xB2, 7, 100});
    rows.push_back({2610, 0xB2, 7, 100});
    rows.push_back({2620, 0xB2, 7, 90});
    rows.push_back({2700, 0xE3, 0, 64});
    // The LSB differs from the bend before, but the MSB is 64 again, so thinning treats it as a
    // repeat.
    rows.push_back({2710, 0xE3, 9, 64});
    rows.push_back({2800, 0x91, 62, 5});
    rows.push_back({2850, 0x91, 62, 0});
    // measure 7
    rows.push_back({2880, 0xF9, 0, 0});
    // Just past the ranges the cases use. It is off the 60 grid on purpose of the check:
    // quantizing it would give 2880, so its staying at 2891 shows where the range stops.
    rows.push_back({2891, 0x92, 64, 64});
    rows.push_back({2950, 0x82, 64, 0});
    rows.push_back({2960, 0xB2, 7, 90});
    return rows;
}

// The take loaded as the editor loads it (the list full, the rest held), edited, then stored:
// its rows as they leave the editor.
std::vector<Row> edited_take(void (*edit)(EventList&)) {
    const Bytes take = encode(long_take());
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used in
    // a function that returns one.
    EXPECT_LE(take.size(), static_cast<std::size_t>(STREAM_SIZE));
    std::uint8_t stream[STREAM_SIZE] = {};
    std::memcpy(stream, take.data(), take.size());
    EXPECT_EQ(stream_to_list(list, stream, 4, 4), LOAD_FULL);
    // Pins the boundary: were the list a row longer or shorter, the note would no longer be its
    // last row with the note-off held.
    EXPECT_EQ(row_at(list, EVENT_LIST_SIZE - 1).status, 0x90);  // the list's last row
    edit(list);
    std::uint16_t measures = 0, length = 0;
    EXPECT_TRUE(list_to_stream(list, stream, measures, length));
    // The stream is stored over the loaded one, so decoding is bounded by the new length; after an
    // erasing edit the stored track is shorter than the take.
    return decode(stream, length);
}

// The rows of the take from `from` on, the aftertouch left out.
std::vector<Row> from_time(const std::vector<Row>& rows, std::int32_t from) {
    std::vector<Row> out;
    for (const Row& r : rows)
        if (r.time >= from && r.status != 0xD0) out.push_back(r);
    return out;
}

}  // namespace

TEST(RangeEditsOnALongTake, ReachTheEventsHeldBeyondTheList) {
    struct Case {
        const char* what;
        void (*edit)(EventList&);
        std::vector<Row> expected;  // the take's rows from 2000 on, aftertouch left out
    };
    const Case cases[] = {
        {"channelize measure 6 to channel 10",
         [](EventList& l) { channelize(l, 6, 6, 10); },
         {{2195, 0x90, 50, 90},
          {2300, 0xF9, 0, 0},
          {2389, 0x80, 50, 0},
          {2400, 0xF9, 0, 0},
          {2489, 0x99, 60, 64},
          {2520, 0x89, 60, 0},
          {2600, 0xB9, 7, 100},
          {2610, 0xB9, 7, 100},
          {2620, 0xB9, 7, 90},
          {2700, 0xE9, 0, 64},
          {2710, 0xE9, 9, 64},
          {2800, 0x99, 62, 5},
          {2850, 0x99, 62, 0},
          {2880, 0xF9, 0, 0},
          {2891, 0x92, 64, 64},
          {2950, 0x82, 64, 0},
          {2960, 0xB2, 7, 90}}},
        {"transpose measures 5-6 by 12, the note across the list's end included",
         [](EventList& l) { transpose(l, 5, 6, 12); },
         {{2195, 0x90, 62, 90},
          {2300, 0xF9, 0, 0},
          {2389, 0x80, 62, 0},
          {2400, 0xF9, 0, 0},
          {2489, 0x91, 72, 64},
          {2520, 0x81, 72, 0},
          {2600, 0xB2, 7, 100},
          {2610, 0xB2, 7, 100},
          {2620, 0xB2, 7, 90},
          {2700, 0xE3, 0, 64},
          {2710, 0xE3, 9, 64},
          {2800, 0x91, 74, 5},
          {2850, 0x91, 74, 0},
          {2880, 0xF9, 0, 0},
          {2891, 0x92, 64, 64},
          {2950, 0x82, 64, 0},
          {2960, 0xB2, 7, 90}}},
        {"velocity -126 on measure 6: note-ons at 1, the 0x90 note-off untouched",
         [](EventList& l) { modify_velocity(l, 6, 6, -126); },
         {{2195, 0x90, 50, 90},
          {2300, 0xF9, 0, 0},
          {2389, 0x80, 50, 0},
          {2400, 0xF9, 0, 0},
          {2489, 0x91, 60, 1},
          {2520, 0x81, 60, 0},
          {2600, 0xB2, 7, 100},
          {2610, 0xB2, 7, 100},
          {2620, 0xB2, 7, 90},
          {2700, 0xE3, 0, 64},
          {2710, 0xE3, 9, 64},
          {2800, 0x91, 62, 1},
          {2850, 0x91, 62, 0},
          {2880, 0xF9, 0, 0},
          {2891, 0x92, 64, 64},
          {2950, 0x82, 64, 0},
          {2960, 0xB2, 7, 90}}},
        // 2195 -> 2220 (rest 35 of 60 rounds up) takes its held note-off with it to 2414;
        // 2489 -> 2460 (rest 29) and its note-off to 2491; 2800 -> 2820 and its 0x90 note-off
        {"quantize measures 5-6 with clock 60",
         [](EventList& l) { quantize(l, 5, 6, 60); },
         {{2220, 0x90, 50, 90},
          {2300, 0xF9, 0, 0},
          {2400, 0xF9, 0, 0},
          {2414, 0x80, 50, 0},
          {2460, 0x91, 60, 64},
          {2491, 0x81, 60, 0},
          {2600, 0xB2, 7, 100},
          {2610, 0xB2, 7, 100},
          {2620, 0xB2, 7, 90},
          {2700, 0xE3, 0, 64},
          {2710, 0xE3, 9, 64},
          {2820, 0x91, 62, 5},
          {2870, 0x91, 62, 0},
          {2880, 0xF9, 0, 0},
          {2891, 0x92, 64, 64},
          {2950, 0x82, 64, 0},
          {2960, 0xB2, 7, 90}}},
        // the held note-off at 2389 moves back into the list, among its aftertouch and before
        // its note-on; those of measure 6 move past their neighbours
        {"duration -200 on measures 5-6",
         [](EventList& l) { modify_duration(l, 5, 6, -200); },
         {{2189, 0x80, 50, 0},
          {2195, 0x90, 50, 90},
          {2300, 0xF9, 0, 0},
          {2320, 0x81, 60, 0},
          {2400, 0xF9, 0, 0},
          {2489, 0x91, 60, 64},
          {2600, 0xB2, 7, 100},
          {2610, 0xB2, 7, 100},
          {2620, 0xB2, 7, 90},
          {2650, 0x91, 62, 0},
          {2700, 0xE3, 0, 64},
          {2710, 0xE3, 9, 64},
          {2800, 0x91, 62, 5},
          {2880, 0xF9, 0, 0},
          {2891, 0x92, 64, 64},
          {2950, 0x82, 64, 0},
          {2960, 0xB2, 7, 90}}},
        {"thin controller 7 over 100 100 90 90",
         [](EventList& l) { thin_controller(l, 7); },
         {{2195, 0x90, 50, 90},
          {2300, 0xF9, 0, 0},
          {2389, 0x80, 50, 0},
          {2400, 0xF9, 0, 0},
          {2489, 0x91, 60, 64},
          {2520, 0x81, 60, 0},
          {2600, 0xB2, 7, 100},
          {2620, 0xB2, 7, 90},
          {2700, 0xE3, 0, 64},
          {2710, 0xE3, 9, 64},
          {2800, 0x91, 62, 5},
          {2850, 0x91, 62, 0},
          {2880, 0xF9, 0, 0},
          {2891, 0x92, 64, 64},
          {2950, 0x82, 64, 0}}},
        {"thin pitch bend: the second 64 goes",
         thin_pitch_bend,
         {{2195, 0x90, 50, 90},
          {2300, 0xF9, 0, 0},
          {2389, 0x80, 50, 0},
          {2400, 0xF9, 0, 0},
          {2489, 0x91, 60, 64},
          {2520, 0x81, 60, 0},
          {2600, 0xB2, 7, 100},
          {2610, 0xB2, 7, 100},
          {2620, 0xB2, 7, 90},
          {2700, 0xE3, 0, 64},
          {2800, 0x91, 62, 5},
          {2850, 0x91, 62, 0},
          {2880, 0xF9, 0, 0},
          {2891, 0x92, 64, 64},
          {2950, 0x82, 64, 0},
          {2960, 0xB2, 7, 90}}},
        {"delete controller 7 and pitch bend",
         [](EventList& l) {
             // The second deletion works on what the first one left. The four controller rows and
             // the two bends all lie among the held rows.
             delete_controller(l, 7);
             delete_pitch_bend(l);
         },
         {{2195, 0x90, 50, 90},
          {2300, 0xF9, 0, 0},
          {2389, 0x80, 50, 0},
          {2400, 0xF9, 0, 0},
          {2489, 0x91, 60, 64},
          {2520, 0x81, 60, 0},
          {2800, 0x91, 62, 5},
          {2850, 0x91, 62, 0},
          {2880, 0xF9, 0, 0},
          {2891, 0x92, 64, 64},
          {2950, 0x82, 64, 0}}},
    };
    for (const auto& c : cases) {
        // The take is built and loaded afresh for each case, so no edit sees the result of
        // another.
        const std::vector<Row> after = edited_take(c.edit);
        EXPECT_EQ(from_time(after, 2000), c.expected) << c.what;
        // the aftertouch run and the measure ends inside it are all still there, unchanged
        std::vector<Row> run;
        // The limit 2195 leaves out the measure ends at 2300, 2400 and 2880. What remains is 2194
        // aftertouch events and 4 measure ends, 2198 rows; a note-off moved in among them, as to
        // 2189 by the duration edit, is not counted.
        for (const Row& r : after)
            if (r.status == 0xD0 || (r.status == 0xF9 && r.time < 2195)) run.push_back(r);
        EXPECT_EQ(run.size(), 2198u) << c.what;
        EXPECT_EQ(run.back(), (Row{2193, 0xD0, 2193 % 128, 0})) << c.what;
    }
}

TEST(RangeEditsOnALongTake, RowsErasedFromAFullListLetTheHeldRowsIntoIt) {
    // 1000 modulation events of one value, then 1300 of aftertouch: 101 rows held
    std::vector<Row> rows;
    // One event a tick and no measure ends, so an event's time is also its index in rows, which
    // the checks below rely on.
    for (std::int32_t t = 0; t < 2300; ++t)
        rows.push_back(t < 1000 ? Row{t, 0xB0, 1, 5}
                                : Row{t, 0xD0, static_cast<std::uint8_t>(t % 128), 0});
    const Bytes take = encode(rows);
    ASSERT_LE(take.size(), static_cast<std::size_t>(STREAM_SIZE));
    std::uint8_t stream[STREAM_SIZE] = {};
    std::memcpy(stream, take.data(), take.size());
    ASSERT_EQ(stream_to_list(list, stream, 4, 4), LOAD_FULL);
    ASSERT_EQ(list.heldCount, 2300 - (EVENT_LIST_SIZE - 1));

    // The first value, 5, differs from the starting 99 and is kept; the 999 repeats go. That
    // leaves 1200 of the 2199 rows in the list, and the 101 held ones move in behind them: 1301
    // events, or 1302 rows with the end row.
    thin_controller(list, 1);
    // the first modulation event and all the aftertouch: the whole track in the list now
    EXPECT_EQ(list.heldCount, 0);
    ASSERT_EQ(list.eventCount, 1302);
    // Aftertouch follows the one remaining controller event directly, with its own time and data
    // unchanged.
    EXPECT_EQ((Row{row_at(list, 2).time, row_at(list, 2).status, row_at(list, 2).data1,
                   row_at(list, 2).data2}),
              (Row{1000, 0xD0, 1000 % 128, 0}));
    EXPECT_EQ(row_at(list, 1301).time, 2299);
    EXPECT_EQ(row_at(list, 1302).status, 0xFC);
    EXPECT_EQ(row_at(list, 1303).status, 0);
    std::uint16_t measures = 0, length = 0;
    ASSERT_TRUE(list_to_stream(list, stream, measures, length));
    // The copy starts one row early, at index 999, to leave a place for the first controller
    // event, which the next line puts there. That gives 1301 rows: time 0, then 1000 to 2299.
    std::vector<Row> kept(rows.begin() + 999, rows.end());
    kept.front() = rows.front();
    EXPECT_EQ(decode(stream, length), kept);
}
