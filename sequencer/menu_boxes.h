// What the pull-downs and their boxes share: the box that saves what it covers, prompts with
// highlighted letters, the echo of an answer, the cursor keys of a pull-down.
#pragma once
#include <cstdint>

#include "kits/text_screen.h"

// A rectangle whose screen is saved when it opens and put back when it closes.
struct MenuBox {
    ScrSaved saved;
};
// Saves the rectangle, fills it in the menu colours and frames it (the frame in `frameFg` on
// the menu background).
void open_menu_box(MenuBox& box, int left, int top, int right, int bottom, int style, int frameFg);
// The same in the normal colours, framed in the frame colour (the naming, file-name and path
// boxes).
void open_normal_box(MenuBox& box, int left, int top, int right, int bottom);
void close_box(const MenuBox& box);

// A prompt written at (column, row) through the text cursor in the current colours, then
// the characters of `highlight` found in it (their first occurrence) put in the menu
// highlight colour. With `lettersOnly`, only the letters and digits of that part are lit
// ("Y/N" lights Y and N). The cursor is left after the prompt.
void write_prompt(int column, int row, const char* text, const char* highlight,
                  bool lettersOnly = false);
// An accepted answer written after its prompt.
void echo_answer(const char* text);

// A pull-down item: its text at (column, row) in the menu colours with the first letter lit.
void write_menu_item(int column, int row, const char* text);
// The cursor keys of a pull-down over rows first..last: Up, Down, Home, PgUp, End, PgDn.
// Returns true when the key was one of them.
bool move_menu_cursor(std::uint8_t scan, int& row, int first, int last);

// Reads a key and gives its scan code.
std::uint8_t read_scan();
