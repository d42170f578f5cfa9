/*
 * Applies the editor's keys to an EditorState without drawing anything. topRow and the cursor's
 * screen row together give a list row, and change_field edits that row according to the cursor
 * column. Changing a time sorts the list again, so the edited row may move away from the cursor.
 * erase_event keeps the erased row as the template, which insert_event can then put back.
 */
#include "editor_keys.h"

#include <limits>

namespace {

// Left to right as on the screen; the Left and Right keys step through this table by index.
constexpr int COLUMNS[] = {COLUMN_MEASURE, COLUMN_BEAT,  COLUMN_CLOCK,    COLUMN_CHANNEL,
                           COLUMN_EVENT,   COLUMN_PITCH, COLUMN_VELOCITY, COLUMN_DURATION};
constexpr int COLUMN_COUNT = sizeof COLUMNS / sizeof COLUMNS[0];

int column_index(int column) {
    for (int i = 0; i < COLUMN_COUNT; ++i)
        if (COLUMNS[i] == column) return i;
    // A column that is not in the table counts as the first: Left then does nothing and Right goes
    // to COLUMN_BEAT.
    return 0;
}

// A time moved later by `by`; unchanged when that would leave the 32-bit clock.
void later(std::int32_t& time, std::int32_t by) {
    // Compared with the maximum less `by`, because adding first could overflow the signed time.
    if (time <= std::numeric_limits<std::int32_t>::max() - by) time += by;
}

void earlier(std::int32_t& time, std::int32_t by) {
    // A step that would pass zero is dropped whole: time 100 less a step of 120 stays 100.
    if (time >= by) time -= by;
}

void change_time(EditorState& e, EventRow& r, std::int32_t by, bool up) {
    if (up)
        later(r.time, by);
    else
        earlier(r.time, by);
    // r refers to a place in the list, which may hold another row after the sort, so it is not
    // used again.
    sort_event_list(e.list);
}

// The length changes by moving the matching note-off one clock; the note-on stays put. Shortening
// stops once both times are equal.
void change_duration(EditorState& e, int index, bool up) {
    const EventRow& on = row_at(e.list, index);
    if (!is_note_on(on)) return;
    if (const int offIndex = find_note_off(e.list, index); offIndex != 0) {
        EventRow& off = row_at(e.list, offIndex);
        if (up)
            later(off.time, 1);
        else if (off.time > on.time)
            --off.time;
        sort_event_list(e.list);
        return;
    }
    // The note-off may lie among the rows held beyond a full list: it moves there, at the
    // time it is stored at, and the whole track is sorted.
    if (e.list.heldCount == 0) return;
    settle_held_rows(e.list);
    const int offIndex = find_track_note_off(e.list, index);
    if (offIndex == 0) return;
    EventRow& off = track_row(e.list, offIndex);
    if (up)
        later(off.time, 1);
    else if (off.time > on.time)
        --off.time;
    sort_track_rows(e.list);
}

}  // namespace

void reset_editor_view(EditorState& e) {
    e.insertTemplate = EventRow{0, 0x90, 60, 64};
    e.insertPosition = 1;
    e.topRow = 1;
}

// With topRow 5 and the cursor on screen row 9, this is list row 5 + 9 - 7 = 7.
int current_row(const EditorState& e) { return e.topRow + e.cursorRow - FIRST_EVENT_ROW; }

bool move_editor_cursor(EditorState& e, std::uint8_t scan) {
    const int count = e.list.eventCount;
    switch (scan) {
    case EDIT_HOME:
        e.topRow = 1;
        e.cursorRow = FIRST_EVENT_ROW;
        return true;
    case EDIT_UP:
        if (e.cursorRow > FIRST_EVENT_ROW)
            --e.cursorRow;
        else if (e.topRow > 1)
            --e.topRow;
        return true;
    case EDIT_DOWN:
        // Within the screen the cursor moves without regard to count, so it can rest below the
        // last row; only scrolling is limited by count.
        if (e.cursorRow < LAST_EVENT_ROW)
            ++e.cursorRow;
        else if (e.topRow < count)
            ++e.topRow;
        return true;
    case EDIT_PGUP: e.topRow = e.topRow > EVENT_ROWS ? e.topRow - EVENT_ROWS : 1; return true;
    case EDIT_PGDN:
        // With 40 rows, topRow 20 moves to 35, while from 26 on the key does nothing, so a page
        // never starts past the list.
        if (count - EVENT_ROWS >= e.topRow) e.topRow += EVENT_ROWS;
        return true;
    case EDIT_END:
        if (count > EVENT_ROWS - 1) {
            // With 40 rows the view starts at 26 and the cursor goes to screen row 20, which is
            // list row 39, the one before the last.
            e.topRow = count - (EVENT_ROWS - 1);
            e.cursorRow = LAST_EVENT_ROW - 1;
        } else {
            e.topRow = 1;
            // A short list also lands on the row before its last: 10 rows give screen row 15, list
            // row 9. A single row would give 6, so the cursor is held at 7.
            e.cursorRow = count + 5 < FIRST_EVENT_ROW ? FIRST_EVENT_ROW : count + 5;
        }
        return true;
    case EDIT_LEFT:
        if (const int i = column_index(e.cursorColumn); i > 0) e.cursorColumn = COLUMNS[i - 1];
        return true;
    case EDIT_RIGHT:
        if (const int i = column_index(e.cursorColumn); i < COLUMN_COUNT - 1)
            e.cursorColumn = COLUMNS[i + 1];
        return true;
    default: return false;
    }
}

void change_field(EditorState& e, bool up) {
    const int index = current_row(e);
    // The cursor may stand below the list, so the index is checked before row_at uses it.
    if (index < 1 || index > e.list.eventCount) return;
    EventRow& r = row_at(e.list, index);
    const bool message = is_channel_message(r.status);
    switch (e.cursorColumn) {
    case COLUMN_MEASURE: change_time(e, r, e.list.clocksPerMeasure, up); break;
    case COLUMN_BEAT: change_time(e, r, e.list.clocksPerBeat, up); break;
    case COLUMN_CLOCK: change_time(e, r, 1, up); break;
    case COLUMN_CHANNEL:
        if (!message) break;
        // The channel stops at 0 and 15, so a step cannot carry into the high four bits and change
        // the kind of event.
        if (up && (r.status & 0x0F) < 15) ++r.status;
        if (!up && (r.status & 0x0F) > 0) --r.status;
        break;
    case COLUMN_EVENT:
        if (!message) break;
        // Steps of 0x10 keep the channel: 0x93 goes up to 0xA3. The kind stays within 0x80 to
        // 0xE0.
        if (up && (r.status & 0xF0) < 0xE0) r.status = static_cast<std::uint8_t>(r.status + 0x10);
        if (!up && (r.status & 0xF0) > 0x80) r.status = static_cast<std::uint8_t>(r.status - 0x10);
        break;
    // The data bytes of measure-end and end rows are never stored or shown, so the keys
    // leave them alone.
    case COLUMN_PITCH:
        if (!message) break;
        if (up && r.data1 < 127) ++r.data1;
        if (!up && r.data1 > 0) --r.data1;
        break;
    case COLUMN_VELOCITY:
        if (!message) break;
        if (up && r.data2 < 127) ++r.data2;
        if (!up && r.data2 > 0) --r.data2;
        break;
    case COLUMN_DURATION: change_duration(e, index, up); break;
    default: break;
    }
}

int bracket_presses(const EditorState& e) {
    const int index = current_row(e);
    if (e.cursorColumn != COLUMN_PITCH || index < 1 || index > EVENT_LIST_SIZE) return 10;
    const std::uint8_t status = row_at(e.list, index).status;
    return status >= 0x80 && status <= 0xAF ? 12 : 10;
}

bool insert_event(EditorState& e) {
    int at = e.insertPosition;
    if (at > e.list.eventCount) at = e.list.eventCount;
    // Comes after the upper limit, so that a count of zero still gives position 1.
    if (at < 1) at = 1;
    if (!insert_row(e.list, at, e.insertTemplate)) return false;
    sort_event_list(e.list);
    return true;
}

bool erase_event(EditorState& e) {
    const int index = current_row(e);
    // The last row cannot be erased, since the index must be below the count.
    if (index < 1 || index >= e.list.eventCount) return false;
    const EventRow& r = row_at(e.list, index);
    if (!is_channel_message(r.status) && r.status != ROW_MEASURE_END) return false;
    // Copied before delete_row, because r refers into the list that is about to change.
    e.insertTemplate = r;
    e.insertPosition = index;
    delete_row(e.list, index);
    return true;
}
