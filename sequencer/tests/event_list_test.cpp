// The event list: the stream-to-list and list-to-stream conversions, their overflow, gap and
// full-list rules, and the row operations the editor and the edits rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "event_list.h"
#include "recorder.h"
#include "stream_helpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Row {
    std::int32_t time;
    std::uint8_t status, data1, data2;
    // Compares member by member, which lets EXPECT_EQ take whole vectors of rows.
    bool operator==(const Row&) const = default;
};

// Copies the rows from 1 up to and including the end row. Rows held beyond a full list are not
// among them.
std::vector<Row> rows_of(const EventList& list) {
    std::vector<Row> out;
    for (int i = 1; i <= list.eventCount; ++i) {
        const EventRow& r = row_at(list, i);
        out.push_back({r.time, r.status, r.data1, r.data2});
    }
    return out;
}

// A whole 8400-byte track buffer holding `bytes` first.
struct Track {
    std::uint8_t bytes[STREAM_SIZE] = {};
    // The bytes after the copy stay zero. The caller must pass no more than STREAM_SIZE bytes,
    // since nothing is checked here.
    explicit Track(const Bytes& b) { std::memcpy(bytes, b.data(), b.size()); }
};

EventList list;  // 51 KB: kept off the stack

// The buffer lives only for this call, so a later store works from what the list itself holds.
LoadResult load(const Bytes& stream, int beats = 4, int unit = 4) {
    Track t(stream);
    return stream_to_list(list, t.bytes, static_cast<std::uint8_t>(beats),
                          static_cast<std::uint8_t>(unit));
}

struct Stored {
    bool ok = false;
    Bytes stream;
    int measures = -1;
};

// Stores the list and checks two rules on the way: the size worked out beforehand equals the
// length written, and a refused store leaves the output untouched. When it is refused, the stream
// stays empty and measures stays -1.
Stored store() {
    static std::uint8_t out[STREAM_SIZE];
    // A fill that differs from zero makes a stray write show up in the check for a refused store.
    std::memset(out, 0xAA, sizeof out);
    std::uint16_t measures = 0xFFFF, length = 0xFFFF;
    Stored s;
    s.ok = list_to_stream(list, out, measures, length);
    if (s.ok) {
        s.stream.assign(out, out + length);
        s.measures = measures;
        EXPECT_EQ(stream_bytes_needed(list), length);
    } else {
        for (std::uint8_t b : out) EXPECT_EQ(b, 0xAA);  // nothing written
    }
    return s;
}

// The index of the closing 0xFC when the items walk to it, else 0.
int stream_walk(const Bytes& stream) {
    Track t(stream);
    // i is the place of an item's first byte, counted from 1, so bytes[i - 1] is its timing byte
    // and bytes[i] the one after. Stopping below STREAM_SIZE keeps bytes[i] inside the buffer. For
    // {0x00, 0xFC} the result is 2, which equals the stream's size.
    for (int i = 1; i < STREAM_SIZE;) {
        if (t.bytes[i - 1] <= MAX_TIMING_BYTE && t.bytes[i] == MARK_DATA_END) return i + 1;
        const int length = stream_item_length(t.bytes, i);
        // No item starts here. Without this return, i would never move on.
        if (length == 0) return 0;
        i += length;
    }
    return 0;
}

// Loading an empty track first clears the rows and the held rows of the test before, which would
// otherwise be stored along with the new ones.
void set_rows(const std::vector<Row>& rows) {
    Track empty({0x00, 0xFC});
    stream_to_list(list, empty.bytes, 4, 4);
    for (std::size_t i = 0; i < rows.size(); ++i)
        row_at(list, static_cast<int>(i) + 1) = {rows[i].time, rows[i].status, rows[i].data1,
                                                 rows[i].data2};
    list.eventCount = static_cast<int>(rows.size());
}

}  // namespace

TEST(EventList, StreamToList) {
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<Row> rows;
    };
    // 0xF8 means two things. In a timing byte's place it adds 240 clocks: 240 + 240 + 20 = 500.
    // After a timing byte it is an event that does nothing, so 0x10 and 0x20 add up to 48. A
    // broken item's own clocks are dropped: the end row stays at 16 and does not go to 21.
    const Case cases[] = {
        {"the empty track", {0x00, 0xFC}, {{0, 0xFC, 0, 0}}},
        {"two overflows and 20 clocks",
         {0xF8, 0xF8, 0x14, 0x90, 0x3C, 0x40, 0x00, 0xFC},
         {{500, 0x90, 0x3C, 0x40}, {500, 0xFC, 0, 0}}},
        {"one-byte messages get data2 0 and measure ends rows of their own",
         {0x10, 0xC3, 0x05, 0x78, 0xF9, 0x05, 0xD1, 0x40, 0x00, 0xF9, 0x07, 0xFC},
         {{16, 0xC3, 5, 0},
          {136, 0xF9, 0, 0},
          {141, 0xD1, 0x40, 0},
          {141, 0xF9, 0, 0},
          {148, 0xFC, 0, 0}}},
        {"a no-operation item only adds its clocks",
         {0x10, 0xF8, 0x20, 0xB0, 0x07, 0x64, 0x00, 0xFC},
         {{48, 0xB0, 7, 100}, {48, 0xFC, 0, 0}}},
        {"a byte that starts no item ends the list there",
         {0x10, 0x90, 0x3C, 0x40, 0x05, 0xF2, 0x10, 0x80, 0x3C, 0x00, 0x00, 0xFC},
         {{16, 0x90, 0x3C, 0x40}, {16, 0xFC, 0, 0}}},
        {"a data byte above 0x7F ends the list there",
         {0x10, 0x90, 0x3C, 0x40, 0x05, 0x90, 0x90, 0x40, 0x00, 0xFC},
         {{16, 0x90, 0x3C, 0x40}, {16, 0xFC, 0, 0}}},
    };
    for (const auto& c : cases) {
        // A stream that breaks off is no error to the caller: the list just ends early.
        EXPECT_EQ(load(c.stream), LOAD_OK) << c.what;
        EXPECT_EQ(rows_of(list), c.rows) << c.what;
        // The row behind the end row must be empty, or a longer list loaded before would show
        // through.
        EXPECT_EQ(row_at(list, list.eventCount + 1).status, 0) << c.what;
    }
}

TEST(EventList, AStreamWithoutDataEndEndsAtTheBufferEnd) {
    std::vector<std::uint8_t> all(STREAM_SIZE, 0xF8);
    all[STREAM_SIZE - 4] = 0x10;
    all[STREAM_SIZE - 3] = 0x90;  // an item cut by the buffer's end
    all[STREAM_SIZE - 2] = 0x3C;
    EXPECT_EQ(load(all), LOAD_OK);
    ASSERT_EQ(list.eventCount, 1);
    // Each of the 8396 overflows before the broken item adds 240 clocks. The item's own timing
    // byte of 16 is not counted.
    EXPECT_EQ(row_at(list, 1).time, (STREAM_SIZE - 4) * 240);
    const Stored s = store();
    ASSERT_TRUE(s.ok);
    // The walk ends on the last byte, so the stored stream has the data end that the loaded one
    // lacked.
    EXPECT_EQ(stream_walk(s.stream), static_cast<int>(s.stream.size()));
}

TEST(EventList, GapsAreStoredAsOverflowsAndATimingByte) {
    struct Case {
        std::int32_t gap;
        int overflows;
        std::uint8_t timing;
    };
    // A gap splits into gap / 240 overflows and a timing byte of gap % 240: 500 gives 2 and 20. An
    // exact multiple still needs a timing byte of 0, as 480 shows, because an event cannot follow
    // an overflow directly.
    for (const Case c :
         {Case{0, 0, 0}, Case{239, 0, 239}, Case{240, 1, 0}, Case{479, 1, 239}, Case{480, 2, 0},
          Case{500, 2, 20}, Case{480000, 2000, 0}, Case{480001, 2000, 1}}) {
        // The end row's time of 0 lies before the other rows; its gap is stored as 0 and not as a
        // negative one.
        set_rows({{c.gap, 0x90, 0x3C, 0x40}, {c.gap + 10, 0x80, 0x3C, 0x00}, {0, 0xFC, 0, 0}});
        const Stored s = store();
        ASSERT_TRUE(s.ok) << c.gap;
        Bytes expected(static_cast<std::size_t>(c.overflows), 0xF8);
        for (std::uint8_t b : {c.timing, std::uint8_t{0x90}, std::uint8_t{0x3C}, std::uint8_t{0x40},
                               std::uint8_t{10}, std::uint8_t{0x80}, std::uint8_t{0x3C},
                               std::uint8_t{0x00}, std::uint8_t{0x00}, std::uint8_t{0xFC}})
            expected.push_back(b);
        EXPECT_EQ(s.stream, expected) << c.gap;
        // and back: the same times
        load(s.stream);
        EXPECT_EQ(row_at(list, 1).time, c.gap);
        EXPECT_EQ(row_at(list, 2).time, c.gap + 10);
    }
}

// These streams are already in the form that the store writes. One with an event that does nothing
// would not come back the same, as its clocks merge into the next gap.
TEST(EventList, StreamsComeBackByteForByte) {
    const Bytes cases[] = {
        {0x00, 0xFC},
        {0xF8, 0xF8, 0x14, 0x90, 0x3C, 0x40, 0x00, 0xFC},
        // the clocks the card counted after the last measure end stay in the data end
        {0x00, 0x90, 0x3C, 0x40, 0x78, 0xF9, 0x78, 0x80, 0x3C, 0x00, 0xF8, 0x00, 0xF9, 0x05, 0xFC},
        {0x00, 0xF9, 0xF8, 0xF8, 0x00, 0xF9, 0xF8, 0x10, 0xFC},
        {0x05, 0xE0, 0x00, 0x40, 0x00, 0xC0, 0x07, 0x00, 0xD0, 0x7F, 0x00, 0xA5, 0x3C, 0x10, 0x00,
         0xFC},
    };
    for (const Bytes& c : cases) {
        load(c);
        const Stored s = store();
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.stream, c);
    }
}

TEST(EventList, MeasureEndsAreCountedAndKeepTheirTimesWhenANoteMovesPastThem) {
    load({0x00, 0x90, 0x3C, 0x40, 0x78, 0xF9, 0x78, 0xF9, 0x78, 0xF9, 0x00, 0xFC});
    ASSERT_EQ(list.eventCount, 5);
    row_at(list, 1).time = 130;  // the note moves past the first measure end
    // Times are absolute, so moving one row leaves the others where they are; the sort only puts
    // the row in its new place.
    sort_event_list(list);
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{120, 0xF9, 0, 0},
                                               {130, 0x90, 0x3C, 0x40},
                                               {240, 0xF9, 0, 0},
                                               {360, 0xF9, 0, 0},
                                               {360, 0xFC, 0, 0}}));
    const Stored s = store();
    EXPECT_EQ(s.measures, 3);
    // The gaps are worked out anew between neighbours: 130 - 120 = 0x0A before the note and 240 -
    // 130 = 0x6E after it.
    EXPECT_EQ(s.stream,
              (Bytes{0x78, 0xF9, 0x0A, 0x90, 0x3C, 0x40, 0x6E, 0xF9, 0x78, 0xF9, 0x00, 0xFC}));
}

TEST(EventList, SortIsStableAndLeavesTheEndRowLast) {
    // data1 marks each row's starting place, so that equal times can be told apart: 2 must stay
    // before 4, and 1 before 3.
    set_rows({{50, 0x90, 1, 1},
              {10, 0x90, 2, 1},
              {50, 0x90, 3, 1},
              {10, 0x90, 4, 1},
              {900, 0x90, 5, 1},  // later than the end row: stays before it
              {100, 0xFC, 0, 0}});
    sort_event_list(list);
    std::vector<int> order;
    for (int i = 1; i <= list.eventCount; ++i) order.push_back(row_at(list, i).data1);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3, 5, 0}));
    EXPECT_EQ(row_at(list, 6).status, 0xFC);
}

TEST(EventList, FindNoteOffTakesAnyChannelAndStopsAtTheEndRow) {
    // Row 4 is a note-on with velocity 0 on a third channel and ends both notes of pitch 60, ahead
    // of the plain note-off in row 5. eventCount is 8 here and takes in row 8, so it is the 0xFC
    // in row 7 that ends the search for pitch 62, and 0 means none was found.
    set_rows({{0, 0x90, 60, 64},
              {0, 0x91, 60, 64},
              {5, 0x80, 61, 0},
              {10, 0x92, 60, 0},  // note-on with velocity 0 on another channel
              {20, 0x81, 60, 0},
              {30, 0x90, 62, 64},
              {40, 0xFC, 0, 0},
              {50, 0x80, 62, 0}});  // a zero row's place after the end row: never reached
    EXPECT_EQ(find_note_off(list, 1), 4);
    EXPECT_EQ(find_note_off(list, 2), 4);
    EXPECT_EQ(find_note_off(list, 6), 0);
}

TEST(EventList, InsertAndDeleteShiftRowsAndAFullListKeepsItsEndRow) {
    set_rows({{0, 0x90, 1, 1}, {10, 0x90, 2, 1}, {20, 0xFC, 0, 0}});
    ASSERT_TRUE(insert_row(list, 2, {5, 0x90, 9, 9}));
    EXPECT_EQ(
        rows_of(list),
        (std::vector<Row>{{0, 0x90, 1, 1}, {5, 0x90, 9, 9}, {10, 0x90, 2, 1}, {20, 0xFC, 0, 0}}));
    delete_row(list, 1);
    EXPECT_EQ(rows_of(list),
              (std::vector<Row>{{5, 0x90, 9, 9}, {10, 0x90, 2, 1}, {20, 0xFC, 0, 0}}));
    // Deleting clears the place that the end row has moved up from.
    EXPECT_EQ(row_at(list, 4).status, 0);

    std::vector<Row> full(EVENT_LIST_SIZE - 1, Row{0, 0xB0, 1, 1});
    full.push_back({0, 0xFC, 0, 0});
    set_rows(full);
    // With every place taken, shifting the rows down would push the end row out, so the insert is
    // refused before anything moves.
    EXPECT_FALSE(insert_row(list, 1, {0, 0x90, 60, 64}));
    EXPECT_EQ(list.eventCount, EVENT_LIST_SIZE);
    EXPECT_EQ(row_at(list, EVENT_LIST_SIZE).status, 0xFC);
    EXPECT_EQ(row_at(list, 1).status, 0xB0);
}

// A stream of `count` aftertouch events, one clock apart, a measure end every 100, as a take
// full of aftertouch leaves it.
Bytes aftertouch_take(int count) {
    Bytes s;
    for (int i = 0; i < count; ++i) {
        // The remainder keeps the data byte at 127 or below, as a larger one would end the list.
        // Event i is at clock i + 1.
        s.insert(s.end(), {0x01, 0xD0, static_cast<std::uint8_t>(i % 128)});
        if (i % 100 == 99) s.insert(s.end(), {0x00, 0xF9});
    }
    s.insert(s.end(), {0x03, 0xFC});
    return s;
}

TEST(EventList, TheListHolds2199RowsAndTheRestOfTheTrackIsKept) {
    struct Case {
        // The number of events given to aftertouch_take; measure ends come on top of it.
        int rows;
        LoadResult result;
    };
    // 2178 events and 21 measure ends make 2199 rows: the message comes although nothing is cut
    for (const Case c : {Case{2177, LOAD_OK}, Case{2178, LOAD_FULL}, Case{2700, LOAD_FULL}}) {
        const Bytes take = aftertouch_take(c.rows);
        ASSERT_LE(take.size(), static_cast<std::size_t>(STREAM_SIZE));
        EXPECT_EQ(load(take), c.result) << c.rows;
        if (c.result == LOAD_FULL) {
            EXPECT_EQ(list.eventCount, EVENT_LIST_SIZE);
            EXPECT_EQ(row_at(list, EVENT_LIST_SIZE).status, 0xFC);
            // The end row of a full list takes the time of the last row that fitted, not that of
            // the take's data end.
            EXPECT_EQ(row_at(list, EVENT_LIST_SIZE).time, row_at(list, EVENT_LIST_SIZE - 1).time);
        }
        const Stored s = store();  // unchanged: the whole take comes back
        ASSERT_TRUE(s.ok);
        // The take's last gap of 3 clocks comes back too, so the true end is kept apart from the
        // list's end row.
        EXPECT_EQ(s.stream, take) << c.rows;
        EXPECT_EQ(s.measures, c.rows / 100) << c.rows;
    }
}

TEST(EventList, RowsBeyondTheListStayAtTheirTimesAfterTheEditedPart) {
    const Bytes take = aftertouch_take(2700);
    ASSERT_EQ(load(take), LOAD_FULL);
    const std::int32_t firstHeld = list.held[0].time;
    // 2727 rows less the 2199 in the list leave 528 held.
    const int held = list.heldCount;
    // erase the first 100 rows: the held rows keep their times
    for (int i = 0; i < 100; ++i) delete_row(list, 1);
    Stored s = store();
    ASSERT_TRUE(s.ok);
    load(s.stream);
    EXPECT_EQ(list.eventCount, EVENT_LIST_SIZE);  // the held rows moved up into the list
    std::vector<std::int32_t> times;
    // Stopping before eventCount leaves the end row out, so the held times follow the list's own
    // without a break.
    for (int i = 1; i < list.eventCount; ++i) times.push_back(row_at(list, i).time);
    for (int i = 0; i < list.heldCount; ++i) times.push_back(list.held[i].time);
    const int total = 2700 + 27 - 100;
    ASSERT_EQ(static_cast<int>(times.size()), total);
    // The rows held before are still the last 528 of the 2627, so the first of them is now at
    // index 2099.
    EXPECT_EQ(times[static_cast<std::size_t>(total - held)], firstHeld);
    EXPECT_EQ(times.back(), 2700);

    // a row of the list moved past the held rows: they follow it, at its time, nothing lost
    ASSERT_EQ(load(take), LOAD_FULL);
    // 5000 is later than every held row, the last of which is at 2700, so storing has to put this
    // row behind them.
    row_at(list, EVENT_LIST_SIZE - 1).time = 5000;
    s = store();
    ASSERT_TRUE(s.ok);
    load(s.stream);
    EXPECT_EQ(list.heldCount + list.eventCount - 1, 2727);
    EXPECT_EQ(list.held[list.heldCount - 1].time, 5000);
    EXPECT_EQ(stream_walk(s.stream), static_cast<int>(s.stream.size()));
}

TEST(EventList, AListTooLongForTheTrackIsNotStored) {
    // 2199 notes 480 clocks apart need two overflows and four bytes each: 13 194 bytes
    std::vector<Row> rows;
    for (int i = 0; i < EVENT_LIST_SIZE - 1; ++i) rows.push_back({i * 480, 0x90, 60, 64});
    rows.push_back({0, 0xFC, 0, 0});
    set_rows(rows);
    EXPECT_GT(stream_bytes_needed(list), STREAM_SIZE);
    EXPECT_FALSE(store().ok);
    // erased from the end down to 1400 rows, it fills the track to its last byte
    while (stream_bytes_needed(list) > STREAM_SIZE) delete_row(list, list.eventCount - 1);
    EXPECT_EQ(list.eventCount - 1, 1400);
    const Stored s = store();
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.stream.size(), static_cast<std::size_t>(STREAM_SIZE));  // 4 + 1399 x 6 + 2
    EXPECT_EQ(s.stream.back(), 0xFC);
}

// What the recorder stores from what the card sends for a take: timing bytes, lone
// overflows, channel messages with and without running status, measure ends and the data end,
// or a take cut at the buffer's end.
TEST(EventList, RecordedTakesComeBackByteForByte) {
    // A fixed seed gives the same takes on every run, so a failure can be repeated by its take
    // number.
    std::mt19937 random(14);
    for (int take = 0; take < 300; ++take) {
        FakeCardLink card;
        recorder_start_take();
        Bytes fromCard;
        std::uint8_t lastStatus = 0;
        // The first ten takes are long enough to run past the buffer's end; the others stay below
        // 600 items.
        const int items = take < 10 ? 4000 : static_cast<int>(random() % 600);
        for (int i = 0; i < items; ++i) {
            const int kind = static_cast<int>(random() % 10);
            const auto timing = static_cast<std::uint8_t>(random() % 240);
            if (kind == 0) {
                fromCard.push_back(0xF8);
            } else if (kind == 1) {
                fromCard.insert(fromCard.end(), {timing, 0xF9});
            } else {
                // Gives 0x80 to 0xEF, the channel messages, and never a status from 0xF0 up.
                const auto status = static_cast<std::uint8_t>(0x80 + random() % 0x70);
                fromCard.push_back(timing);
                // The status may be left out only when it repeats the last one, and then about
                // half the time. lastStatus starts at 0, which no message has, so the first always
                // carries its status.
                if (status != lastStatus || random() % 2) fromCard.push_back(status);
                lastStatus = status;
                for (int k = 0; k < channel_data_count(status); ++k)
                    fromCard.push_back(static_cast<std::uint8_t>(random() % 128));
            }
        }
        fromCard.insert(fromCard.end(), {static_cast<std::uint8_t>(random() % 240), 0xFC});
        card_sends(fromCard);
        const int length = song.streamPos[RECORD_SLOT];
        const Bytes recorded = stream_bytes(RECORD_SLOT, 1, length);
        // The recorded stream must be whole before it is loaded: its items have to lead exactly to
        // the data end at streamPos.
        ASSERT_EQ(walk_to_data_end(RECORD_SLOT), length);
        stream_to_list(list, song.trackStream[RECORD_SLOT], 4, 4);
        const Stored s = store();
        ASSERT_TRUE(s.ok) << take;
        // Compared with what the recorder stored and not with fromCard, where repeated statuses
        // may be left out.
        EXPECT_EQ(s.stream, recorded) << take;
        // measureNow is the measure being recorded, counted from 1, so the finished ones are one
        // fewer.
        EXPECT_EQ(s.measures, song.measureNow[RECORD_SLOT] - 1) << take;
    }
}
