// The editor's keys on its state: the cursor and page rules, plus and minus in every column
// with their bounds and re-sorts, Ins and Del with the template.
#include <gtest/gtest.h>

#include <vector>

#include "editor_keys.h"

namespace {

// Shared by all the tests, so each one loads its own list and resets the view before pressing
// keys.
EditorState e;

// An event row reduced to the four values the tests compare. The time is absolute, in clocks from
// the start of the track, not the gap to the row before.
struct Row {
    std::int32_t time;
    std::uint8_t status, data1, data2;
    bool operator==(const Row&) const = default;
};

// Loads an empty 4/4 track to set the list up, then writes the rows straight over it. Nothing is
// sorted or completed here, so the caller gives the rows in time order and ends them with a 0xFC
// row, which eventCount includes. The cursor is left on row 1 in the measure column.
void open_with(const std::vector<Row>& rows) {
    std::uint8_t empty[STREAM_SIZE] = {0x00, 0xFC};
    stream_to_list(e.list, empty, 4, 4);
    for (std::size_t i = 0; i < rows.size(); ++i)
        row_at(e.list, static_cast<int>(i) + 1) = {rows[i].time, rows[i].status, rows[i].data1,
                                                   rows[i].data2};
    e.list.eventCount = static_cast<int>(rows.size());
    reset_editor_view(e);
    e.cursorRow = FIRST_EVENT_ROW;
    e.cursorColumn = COLUMN_MEASURE;
}

// n rows of controller events one clock apart and the end row.
void open_with_rows(int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) rows.push_back({i, 0xB0, 1, 1});
    rows.push_back({n, 0xFC, 0, 0});
    open_with(rows);
}

// Reads a list row, counted from 1 as in row_at.
Row at(int i) {
    const EventRow& r = row_at(e.list, i);
    return {r.time, r.status, r.data1, r.data2};
}

// Acts on the row and column under the cursor. A re-sort between two presses can put another event
// there, so a repeated press relies on the changed row keeping its place until the last one.
void press(bool up, int times = 1) {
    for (int i = 0; i < times; ++i) change_field(e, up);
}

}  // namespace

// The list shows 15 rows, on screen rows 7 to 21, and the cursor is on list row topRow + cursorRow
// - 7. End on 15 events gives 2 + 20 - 7 = 15, the last event, with the end row just below it on
// screen row 21. PgDn moves by 15 only if that row exists: from 17 it would need row 32, but 30
// events and the end row make 31.
TEST(EditorKeys, CursorAndPageRules) {
    struct Case {
        const char* what;
        int events;  // rows before the end row
        int topRow, cursorRow;
        std::uint8_t key;
        int wantTop, wantRow;
    };
    const Case cases[] = {
        {"End on an empty track stays on the end row", 0, 1, 7, EDIT_END, 1, 7},
        {"End on a short list lands on the last event", 5, 1, 7, EDIT_END, 1, 11},
        {"End on 14 events", 14, 1, 7, EDIT_END, 1, 20},
        {"End on 15 events scrolls", 15, 1, 7, EDIT_END, 2, 20},
        {"End on a long list", 100, 1, 7, EDIT_END, 87, 20},
        {"PgDn on fewer than 15 rows does nothing", 13, 1, 7, EDIT_PGDN, 1, 7},
        {"PgDn with 16 rows", 15, 1, 7, EDIT_PGDN, 16, 7},
        {"PgDn with 15 rows does nothing", 14, 1, 7, EDIT_PGDN, 1, 7},
        {"PgDn at the last page does nothing", 30, 17, 7, EDIT_PGDN, 17, 7},
        {"PgUp stops at 1", 30, 10, 9, EDIT_PGUP, 1, 9},
        {"PgUp a page", 60, 31, 9, EDIT_PGUP, 16, 9},
        {"Up at the top row scrolls", 30, 5, 7, EDIT_UP, 4, 7},
        {"Up at the very top does nothing", 30, 1, 7, EDIT_UP, 1, 7},
        {"Down at the bottom row scrolls", 30, 1, 21, EDIT_DOWN, 2, 21},
        {"Down stops when the top row is the end row", 30, 31, 21, EDIT_DOWN, 31, 21},
        {"Home", 30, 12, 15, EDIT_HOME, 1, 7},
    };
    for (const auto& c : cases) {
        open_with_rows(c.events);
        // Set after the list is opened, since opening it resets the view.
        e.topRow = c.topRow;
        e.cursorRow = c.cursorRow;
        // A cursor key returns true even when a bound keeps it from moving; false is for keys that
        // are not cursor keys, such as Ins below.
        EXPECT_TRUE(move_editor_cursor(e, c.key)) << c.what;
        EXPECT_EQ(e.topRow, c.wantTop) << c.what;
        EXPECT_EQ(e.cursorRow, c.wantRow) << c.what;
    }
    open_with_rows(3);
    const std::vector<int> columns = {7, 13, 20, 26, 30, 49, 62, 75};
    // Starts at 1 because the cursor already stands on the first stop.
    for (std::size_t i = 1; i < columns.size(); ++i) {
        move_editor_cursor(e, EDIT_RIGHT);
        EXPECT_EQ(e.cursorColumn, columns[i]);
    }
    move_editor_cursor(e, EDIT_RIGHT);
    EXPECT_EQ(e.cursorColumn, 75);
    // Seven presses reach the first column; the other two show that it stops there.
    for (int i = 0; i < 9; ++i) move_editor_cursor(e, EDIT_LEFT);
    EXPECT_EQ(e.cursorColumn, 7);
    EXPECT_FALSE(move_editor_cursor(e, EDIT_INS));
}

// In 4/4 a measure is 480 clocks and a beat 120, and each press moves the event by one such unit
// and sorts it again. The second note goes from 480 to 0, then by two presses to 960.
TEST(EditorKeys, TimeColumnsMoveTheRowAndResort) {
    open_with({{0, 0x90, 60, 64}, {480, 0x90, 62, 64}, {700, 0xF9, 0, 0}, {700, 0xFC, 0, 0}});
    press(false);  // measure 1: minus does nothing
    EXPECT_EQ(at(1), (Row{0, 0x90, 60, 64}));
    e.cursorRow = 8;  // the note at measure 2
    press(false);
    EXPECT_EQ(at(1), (Row{0, 0x90, 60, 64}));
    EXPECT_EQ(at(2), (Row{0, 0x90, 62, 64}));  // stable: after the row already at 0
    press(true, 2);                            // measure 3: past the measure end
    EXPECT_EQ(at(2), (Row{700, 0xF9, 0, 0}));
    EXPECT_EQ(at(3), (Row{960, 0x90, 62, 64}));  // later than the end row, still before it
    EXPECT_EQ(at(4).status, 0xFC);

    // Row 1 is in beat 1, so minus does nothing; three presses up add 3 * 120 = 360, and two down
    // in the clock column leave 358.
    e.cursorRow = 7;
    e.cursorColumn = COLUMN_BEAT;
    press(false);
    EXPECT_EQ(at(1).time, 0);
    press(true, 3);
    EXPECT_EQ(at(1), (Row{360, 0x90, 60, 64}));
    e.cursorColumn = COLUMN_CLOCK;
    press(false, 2);
    EXPECT_EQ(at(1).time, 358);
}

TEST(EditorKeys, ValueColumnsKeepTheirBounds) {
    struct Case {
        const char* what;
        Row row;
        int column;
        bool up;
        int presses;
        Row expected;
    };
    // Most rows press more often than the range allows, to show that the value stops instead of
    // wrapping or spilling into its neighbour. Channel and event share the status byte: 0x9D stops
    // at 0x9F rather than running on to 0xA2, and the event moves in steps of 0x10, so 0xC3 stops
    // at 0xE3 with its channel kept.
    const Case cases[] = {
        {"channel up to 16", {0, 0x9D, 60, 64}, COLUMN_CHANNEL, true, 5, {0, 0x9F, 60, 64}},
        {"channel down to 1", {0, 0x92, 60, 64}, COLUMN_CHANNEL, false, 5, {0, 0x90, 60, 64}},
        {"event down stops at Note Off",
         {0, 0x93, 60, 64},
         COLUMN_EVENT,
         false,
         3,
         {0, 0x83, 60, 64}},
        {"event up stops at Pitch Bend",
         {0, 0xC3, 60, 64},
         COLUMN_EVENT,
         true,
         5,
         {0, 0xE3, 60, 64}},
        {"pitch up stops at 127", {0, 0x90, 120, 64}, COLUMN_PITCH, true, 12, {0, 0x90, 127, 64}},
        {"pitch down stops at 0", {0, 0xB0, 3, 64}, COLUMN_PITCH, false, 10, {0, 0xB0, 0, 64}},
        {"velocity to 0 makes a note-off",
         {0, 0x90, 60, 2},
         COLUMN_VELOCITY,
         false,
         5,
         {0, 0x90, 60, 0}},
        {"velocity up stops at 127",
         {0, 0x90, 60, 120},
         COLUMN_VELOCITY,
         true,
         10,
         {0, 0x90, 60, 127}},
        {"measure ends keep their status", {0, 0xF9, 0, 0}, COLUMN_EVENT, true, 1, {0, 0xF9, 0, 0}},
        {"and their data", {0, 0xF9, 0, 0}, COLUMN_PITCH, true, 1, {0, 0xF9, 0, 0}},
    };
    for (const auto& c : cases) {
        open_with({c.row, {0, 0xFC, 0, 0}});
        e.cursorColumn = c.column;
        press(c.up, c.presses);
        EXPECT_EQ(at(1), c.expected) << c.what;
    }
}

TEST(EditorKeys, BracketsAreAnOctaveOnNoteNumbersOnly) {
    struct Case {
        std::uint8_t status;
        int column, presses;
    };
    // The result is the number of single steps a bracket key stands for: 12 semitones where data1
    // is a note number (statuses 0x80, 0x90 and 0xA0), and 10 for other events or columns.
    for (const Case c : {Case{0x90, COLUMN_PITCH, 12}, Case{0x80, COLUMN_PITCH, 12},
                         Case{0xA5, COLUMN_PITCH, 12}, Case{0xB0, COLUMN_PITCH, 10},
                         Case{0x90, COLUMN_VELOCITY, 10}, Case{0xE0, COLUMN_PITCH, 10}}) {
        open_with({{0, c.status, 60, 64}, {0, 0xFC, 0, 0}});
        e.cursorColumn = c.column;
        EXPECT_EQ(bracket_presses(e), c.presses) << std::hex << int(c.status);
    }
}

// The duration belongs to the note-on under the cursor, and changing it moves the note-off of the
// same note number. Note 60 ends at 3, so five presses down stop at 0 after three, and the
// note-off sorts in right behind its note-on.
TEST(EditorKeys, DurationMovesTheNoteOffButNotBeforeItsNoteOn) {
    open_with({{0, 0x90, 60, 64},
               {2, 0x90, 62, 64},
               {3, 0x80, 60, 0},
               {5, 0x80, 62, 0},
               {5, 0xFC, 0, 0}});
    e.cursorColumn = COLUMN_DURATION;
    press(false, 5);
    EXPECT_EQ(at(1), (Row{0, 0x90, 60, 64}));
    EXPECT_EQ(at(2), (Row{0, 0x80, 60, 0}));  // down to the note-on's own time, no further
    press(true, 4);                           // row 1 again: its note-off to 4, re-sorted
    EXPECT_EQ(at(2), (Row{2, 0x90, 62, 64}));
    EXPECT_EQ(at(3), (Row{4, 0x80, 60, 0}));
    e.cursorRow = 9;  // a note-off row: nothing
    press(true);
    EXPECT_EQ(at(3), (Row{4, 0x80, 60, 0}));
    EXPECT_EQ(at(4), (Row{5, 0x80, 62, 0}));
}

TEST(EditorKeys, DurationReachesANoteOffHeldBeyondAFullList) {
    // 2198 aftertouch events one clock apart, then a note whose note-off comes after the
    // list's 2199 rows, behind a controller event at the same time
    std::uint8_t stream[STREAM_SIZE] = {};
    int length = 0;
    // One clock and two bytes of aftertouch per event fill rows 1 to EVENT_LIST_SIZE - 2 and end
    // at time 2198. The note-on 5 clocks later takes the last row before the end row, so what
    // follows it has to be held outside the list.
    for (int k = 0; k < EVENT_LIST_SIZE - 2; ++k)
        for (const std::uint8_t b : {std::uint8_t{1}, std::uint8_t{0xD0}, std::uint8_t{0}})
            stream[length++] = b;
    for (const std::uint8_t b :
         {0x05, 0x90, 60, 64, 0x10, 0xB0, 7, 100, 0x00, 0x80, 60, 0, 0x02, 0xB0, 7, 90, 0x00, 0xFC})
        stream[length++] = b;
    ASSERT_EQ(stream_to_list(e.list, stream, 4, 4), LOAD_FULL);
    ASSERT_EQ(e.list.heldCount, 3);
    reset_editor_view(e);
    // The list row is reached by scrolling: with the cursor on the first screen row, topRow itself
    // is the row being edited.
    e.topRow = EVENT_LIST_SIZE - 1;  // the note-on, time 2203
    e.cursorRow = FIRST_EVENT_ROW;
    e.cursorColumn = COLUMN_DURATION;
    // Held rows are counted from 0, unlike list rows.
    const auto held = [](int k) {
        const EventRow& r = e.list.held[k];
        return Row{r.time, r.status, r.data1, r.data2};
    };
    press(true);  // 2219 -> 2220, past the controller at 2219: the whole track re-sorted
    EXPECT_EQ(held(0), (Row{2219, 0xB0, 7, 100}));
    EXPECT_EQ(held(1), (Row{2220, 0x80, 60, 0}));
    press(true, 2);  // past the controller at 2221 too
    EXPECT_EQ(held(1), (Row{2221, 0xB0, 7, 90}));
    EXPECT_EQ(held(2), (Row{2222, 0x80, 60, 0}));
    // From 2222 it takes 19 presses to reach 2203; the rest must change nothing. The list has no
    // free row, so the note-off stays held, now first.
    press(false, 30);  // down to the note-on's time, no further
    EXPECT_EQ(at(EVENT_LIST_SIZE - 1), (Row{2203, 0x90, 60, 64}));
    EXPECT_EQ(e.list.heldCount, 3);
    EXPECT_EQ(held(0), (Row{2203, 0x80, 60, 0}));  // right after its note-on
    EXPECT_EQ(held(1), (Row{2219, 0xB0, 7, 100}));
}

TEST(EditorKeys, DelThenInsPutsTheRowBack) {
    open_with({{0, 0x90, 60, 64}, {10, 0xB2, 7, 90}, {20, 0x80, 60, 0}, {30, 0xFC, 0, 0}});
    EXPECT_TRUE(insert_event(e));  // a fresh editor: Note On, channel 1, note 60, at time 0
    EXPECT_EQ(at(1), (Row{0, 0x90, 60, 64}));
    // The inserted row equals the one it pushed down, so the count is what shows the insert.
    EXPECT_EQ(e.list.eventCount, 5);
    // Row 3, the controller event at time 10. Erasing it makes it the template, and the next
    // insert puts it back in the same place.
    e.cursorRow = 9;
    EXPECT_TRUE(erase_event(e));
    EXPECT_EQ(at(3), (Row{20, 0x80, 60, 0}));
    EXPECT_TRUE(insert_event(e));
    EXPECT_EQ(at(3), (Row{10, 0xB2, 7, 90}));
    EXPECT_EQ(e.list.eventCount, 5);

    e.cursorRow = 11;  // the end row: nothing to erase
    EXPECT_FALSE(erase_event(e));
    e.cursorRow = 12;  // below it
    EXPECT_FALSE(erase_event(e));
    // The cursor is still below the end row, where a change must leave the unused row alone.
    change_field(e, true);
    EXPECT_EQ(row_at(e.list, 6).status, 0);

    // an insert position past the end row inserts just before it
    e.insertPosition = 40;
    EXPECT_TRUE(insert_event(e));
    EXPECT_EQ(at(6).status, 0xFC);
}

// With the end row this makes EVENT_LIST_SIZE rows, so an insert is refused and neither the count
// nor the end row changes. Erasing row 2 frees one place, and the insert after it succeeds with
// the erased event.
TEST(EditorKeys, InsOnAFullListKeepsTheEndRow) {
    open_with_rows(EVENT_LIST_SIZE - 1);
    EXPECT_FALSE(insert_event(e));
    EXPECT_EQ(e.list.eventCount, EVENT_LIST_SIZE);
    EXPECT_EQ(at(EVENT_LIST_SIZE).status, 0xFC);
    e.cursorRow = 8;
    EXPECT_TRUE(erase_event(e));
    EXPECT_TRUE(insert_event(e));
    EXPECT_EQ(at(2), (Row{1, 0xB0, 1, 1}));
}
