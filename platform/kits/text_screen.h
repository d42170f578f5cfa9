// The text-screen kit: the sequencer's screen and keyboard layer over the text video memory
// and the BIOS keyboard. Coordinates are screen column and row counted from 1; colours are
// the attribute nibbles 0-15.
#pragma once
#include <cstdint>

#include "api/pc.h"

// ---- text output ----
// The current text colours: what scr_write_at_cursor, scr_repeat_char and the line-input field
// write with.
void scr_set_colours(int foreground, int background);
int scr_background();
// Characters with the given colours.
void scr_write(int column, int row, const char* text, int foreground, int background);
// Characters only: the colours on the screen stay.
void scr_write_chars(int column, int row, const char* text);
// Colours only, over `count` cells (to highlight a word or a letter).
void scr_write_colours(int column, int row, int count, int foreground, int background);
// Teletype output at the cursor in the current colours: the cursor advances, wraps at the
// screen edge and the screen scrolls up at the bottom; \n, \r and \b move it; character 7
// rings the bell instead of showing.
void scr_write_at_cursor(const char* text);
// `count` copies of a character from the cursor on, in the current colours; the cursor stays.
void scr_repeat_char(char character, int count);
void scr_bell();

// ---- rectangles ----
struct ScrSaved {
    int left = 1, top = 1, right = 0, bottom = 0;
    std::uint16_t cells[SCREEN_COLUMNS * SCREEN_ROWS] = {};
};
void scr_save(int left, int top, int right, int bottom, ScrSaved* saved);
void scr_restore(const ScrSaved* saved);
void scr_fill(int left, int top, int right, int bottom, int foreground, int background);
inline constexpr int FRAME_SINGLE = 1;
inline constexpr int FRAME_DOUBLE = 15;
// A frame on the rectangle's edge cells in code page 437 line characters.
void scr_frame(int left, int top, int right, int bottom, int style, int foreground, int background);
// A character cell as stored in video memory: character in the low byte, attribute high.
std::uint16_t scr_cell(int column, int row);

// ---- cursor ----
void scr_goto(int column, int row);
int scr_cursor_column();
int scr_cursor_row();
enum ScrCursorShape : int {
    SCR_CURSOR_NORMAL,
    SCR_CURSOR_HIDDEN,
    SCR_CURSOR_SHOWN
};
// Normal: the display's underline; hidden; shown: the last visible shape again.
void scr_cursor_shape(ScrCursorShape shape);

// ---- keyboard ----
// Waits for a key: ASCII code in the low byte, scan code in the high byte.
std::uint16_t scr_read_key();
inline std::uint8_t scr_scan_code(std::uint16_t key) { return static_cast<std::uint8_t>(key >> 8); }
bool scr_key_waiting();
// Throws away the type-ahead.
void scr_flush_keys();
// Pushes the keys of a string into the BIOS keyboard buffer, each character as the key that
// types it; stops at the first that does not fit. Returns how many were pushed.
int scr_push_keys(const char* keys);

// ---- line input ----
// Edits `text` (at most maxLength characters, its initial text shown) in a field of maxLength
// cells at the cursor, in the current colours. Enter accepts (true); Esc cancels (false, the
// text unchanged). Left, Right, Home, End, Backspace and Del edit; Ins switches between
// inserting and overwriting. `text` must hold maxLength + 1 characters.
bool scr_line_input(char* text, int maxLength);

// ---- display ----
bool scr_monochrome();
