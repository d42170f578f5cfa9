/*
 * Gives the pull-downs their boxes, prompts and cursor keys. Opening a box saves the screen before
 * painting over it and also switches the current colours, which write_prompt then uses. Boxes that
 * overlap have to be closed in the reverse order of opening, or an older picture covers a newer
 * one.
 */
#include "menu_boxes.h"

#include <cctype>
#include <cstring>

#include "colours.h"
#include "menu_keys.h"

void open_menu_box(MenuBox& box, int left, int top, int right, int bottom, int style, int frameFg) {
    scr_save(left, top, right, bottom, &box.saved);
    scr_fill(left, top, right, bottom, colours.menuFg, colours.menuBg);
    scr_frame(left, top, right, bottom, style, frameFg, colours.menuBg);
    set_menu_colours();
}

void open_normal_box(MenuBox& box, int left, int top, int right, int bottom) {
    scr_save(left, top, right, bottom, &box.saved);
    scr_fill(left, top, right, bottom, colours.normalFg, colours.normalBg);
    scr_frame(left, top, right, bottom, FRAME_SINGLE, colours.frame, colours.normalBg);
    set_normal_colours();
}

void close_box(const MenuBox& box) { scr_restore(&box.saved); }

void write_prompt(int column, int row, const char* text, const char* highlight, bool lettersOnly) {
    scr_goto(column, row);
    scr_write_at_cursor(text);
    const int endColumn = scr_cursor_column();
    const int endRow = scr_cursor_row();
    const char* found = highlight ? std::strstr(text, highlight) : nullptr;
    if (found) {
        // Assumes the prompt stays on one row. "Are you sure (Y/N)? " at column 8 has its Y at
        // offset 14, so columns 22 and 24 are lit and the slash at 23 is skipped.
        const int at = column + static_cast<int>(found - text);
        const int count = static_cast<int>(std::strlen(highlight));
        for (int i = 0; i < count; ++i)
            if (!lettersOnly || std::isalnum(static_cast<unsigned char>(highlight[i])))
                scr_write_colours(at + i, row, 1, colours.menuHighlight, scr_background());
    }
    // echo_answer writes at the text cursor, so it must stand right after the prompt again.
    scr_goto(endColumn, endRow);
}

void echo_answer(const char* text) { scr_write_at_cursor(text); }

void write_menu_item(int column, int row, const char* text) {
    scr_write(column, row, text, colours.menuFg, colours.menuBg);
    scr_write_colours(column, row, 1, colours.menuHighlight, colours.menuBg);
}

// Stops at the ends without wrapping, and returns true even when the row did not change, so the
// caller treats the key as handled.
bool move_menu_cursor(std::uint8_t scan, int& row, int first, int last) {
    switch (scan) {
    case KEY_UP:
        if (row > first) --row;
        return true;
    case KEY_DOWN:
        if (row < last) ++row;
        return true;
    case KEY_HOME:
    case KEY_PGUP: row = first; return true;
    case KEY_END:
    case KEY_PGDN: row = last; return true;
    default: return false;
    }
}

std::uint8_t read_scan() { return scr_scan_code(scr_read_key()); }
