// The main screen: menu bar, frame, status fields, track table, status line and function-key
// line, and the track-table cursor.
#pragma once

inline constexpr int STATUS_ROW = 23;
inline constexpr int STATUS_FIRST_COLUMN = 7;
inline constexpr int STATUS_LAST_COLUMN = 75;
inline constexpr int FIRST_TRACK_ROW = 13;  // track t is on row 12 + t

enum TableColumn : int {
    COLUMN_NAME,
    COLUMN_STATUS,
    COLUMN_CHAN,
    COLUMN_KEY,
    COLUMN_VEL,
    COLUMN_LOOP
};
inline constexpr int TABLE_COLUMN_COUNT = 6;
// The screen column the table cursor sits in, per table column.
inline constexpr int TABLE_CURSOR_COLUMNS[TABLE_COLUMN_COUNT] = {8, 35, 42, 48, 54, 61};

struct TableCursor {
    int column = COLUMN_NAME;
    int row = FIRST_TRACK_ROW;
};
extern TableCursor tableCursor;

void draw_main_screen();
void draw_status_fields();
void draw_mode_field();
void draw_measure_field();
// The MEASURE field showing `measure`.
void draw_measure_number(int measure);
void draw_track_table();

// The status line: blanked in the normal colours; texts from column 7.
void clear_status_line();
void show_status(const char* text);
void show_status_at(int column, const char* text);
// A word shown in the highlight colour without changing its characters.
void highlight_status(int column, int count);
// A message that the user must get to see (a file saved, a damaged track cut): the main loop
// leaves it on the status line until the next key, or a couple of seconds.
void hold_status_line();
// Waits, when a message is held, until a key is waiting or the hold time is over.
void wait_out_held_status();
