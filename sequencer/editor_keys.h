// The event editor's state and what its cursor, value, Ins and Del keys do to it: no screen,
// so that tests and the fuzzer drive it directly. event_editor.cpp draws it and reads keys.
#pragma once
#include <cstdint>

#include "event_list.h"

// Screen rows of the fifteen event rows.
inline constexpr int FIRST_EVENT_ROW = 7;
inline constexpr int LAST_EVENT_ROW = 21;
inline constexpr int EVENT_ROWS = LAST_EVENT_ROW - FIRST_EVENT_ROW + 1;

// Cursor columns: the last digit of each number, the first letter of the event name.
enum EditorColumn : int {
    COLUMN_MEASURE = 7,
    COLUMN_BEAT = 13,
    COLUMN_CLOCK = 20,
    COLUMN_CHANNEL = 26,
    COLUMN_EVENT = 30,
    COLUMN_PITCH = 49,
    COLUMN_VELOCITY = 62,
    COLUMN_DURATION = 75,
};

struct EditorState {
    EventList list;
    EventRow insertTemplate;
    int insertPosition = 1;
    int topRow = 1;                     // list row on screen row 7
    int cursorRow = FIRST_EVENT_ROW;    // kept from one use of the editor to the next
    int cursorColumn = COLUMN_MEASURE;  // likewise
};

// Scan codes of the editor's keys.
enum : std::uint8_t {
    EDIT_ESC = 1,
    EDIT_MINUS = 12,
    EDIT_PLUS = 13,
    EDIT_Q = 16,
    EDIT_E = 18,
    EDIT_T = 20,
    EDIT_LEFT_BRACKET = 26,
    EDIT_RIGHT_BRACKET = 27,
    EDIT_D = 32,
    EDIT_C = 46,
    EDIT_V = 47,
    EDIT_F1 = 59,
    EDIT_HOME = 71,
    EDIT_UP = 72,
    EDIT_PGUP = 73,
    EDIT_KEYPAD_MINUS = 74,
    EDIT_LEFT = 75,
    EDIT_RIGHT = 77,
    EDIT_KEYPAD_PLUS = 78,
    EDIT_END = 79,
    EDIT_DOWN = 80,
    EDIT_PGDN = 81,
    EDIT_INS = 82,
    EDIT_DEL = 83,
};

// After a load: the template is a Note On, channel 1, note 60, velocity 64 at time 0, to be
// inserted as row 1; the view starts at the top. The cursor stays where it was.
void reset_editor_view(EditorState& e);
// The list row under the cursor (may lie below the end row, or past the list).
int current_row(const EditorState& e);
// Home, Up, Down, PgUp, PgDn, End, Left, Right. False for any other key.
bool move_editor_cursor(EditorState& e, std::uint8_t scan);
// Plus (up) or minus on the field under the cursor of the current row; rows below the end
// row stay as they are.
void change_field(EditorState& e, bool up);
// Presses of minus or plus that a bracket key stands for: twelve (an octave) on the note
// number of a note or poly-pressure row, ten otherwise.
int bracket_presses(const EditorState& e);
// Ins: a copy of the template at the insert position (just before the end row when the
// position lies past it), then the list is sorted. False on a full list: nothing inserted.
bool insert_event(EditorState& e);
// Del on a channel-message or measure-end row: the row becomes the template and its index the
// insert position, and it is erased. False when there was nothing to erase.
bool erase_event(EditorState& e);
