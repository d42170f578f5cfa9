// The measure-range edits and the extraction on the list, each checked on the stream the list
// stores, and the entries of their dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "range_edits.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

EventList list;

struct Row {
    std::int32_t time;
    std::uint8_t status, data1, data2;
    bool operator==(const Row&) const = default;
};

void set_rows(std::vector<Row> rows) {
    std::uint8_t empty[STREAM_SIZE] = {0x00, 0xFC};
    stream_to_list(list, empty, 4, 4);
    rows.push_back({rows.empty() ? 0 : rows.back().time, 0xFC, 0, 0});
    for (std::size_t i = 0; i < rows.size(); ++i)
        row_at(list, static_cast<int>(i) + 1) = {rows[i].time, rows[i].status, rows[i].data1,
                                                 rows[i].data2};
    list.eventCount = static_cast<int>(rows.size());
}

// The rows before the end row, as the stored stream brings them back.
std::vector<Row> stored_rows() {
    static std::uint8_t stream[STREAM_SIZE];
    std::uint16_t measures = 0, length = 0;
    EXPECT_TRUE(list_to_stream(list, stream, measures, length));
    EventList& back = *new EventList;
    stream_to_list(back, stream, 4, 4);
    std::vector<Row> out;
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
        void (*edit)(EventList&, int, int, int);
        int value;
        std::vector<Row> rows, expected;
    };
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
    modify_duration(list, 1, 1, -50);
    EXPECT_EQ(stored_rows(), (std::vector<Row>{{0, 0x90, 60, 64},
                                               {1, 0x80, 60, 0},
                                               {1, 0x90, 61, 0},
                                               {10, 0x90, 61, 64},
                                               {600, 0x80, 62, 0}}));
    modify_duration(list, 1, 2, 100);
    EXPECT_EQ(stored_rows()[4], (Row{700, 0x80, 62, 0}));
}

TEST(RangeEdits, ExtractionErasesAndThinsControllersAndPitchBends) {
    struct Case {
        const char* what;
        void (*edit)(EventList&);
        std::vector<Row> rows, expected;
    };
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
        EXPECT_EQ(row_at(list, list.eventCount).status, 0xFC) << c.what;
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
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_TRUE(entry_is_empty("   "));
    EXPECT_FALSE(entry_is_empty(" 1 "));
}
