// What the window kit's parts share: the screen, the open windows and their stacking order.
#pragma once
#include <array>
#include <cstdint>

#include "api/pc.h"
#include "kits/window_kit_windows.h"

namespace wk_internal {

struct Window {
    bool open = false;
    bool hidden = false;
    int top = 0, left = 0, bottom = 0, right = 0;  // screen rectangle, border included
    int border = 0;                                // WkBorder
    int borderAttr = 0x07;
    int textAttr = 0x07;
    int shadowAttr = -1;
    int cursorRow = 0, cursorColumn = 0;  // inside
    WkWindow activeBefore = -1;           // active when this one opened
    int stackPlace = 0;                   // higher is nearer the viewer
    // Every cell of the rectangle, border included, row by row.
    std::array<std::uint16_t, SCREEN_ROWS * SCREEN_COLUMNS> cells{};

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    int inset() const { return border == WK_BORDER_NONE ? 0 : 1; }
    int inside_rows() const { return height() - 2 * inset(); }
    int inside_columns() const { return width() - 2 * inset(); }
    std::uint16_t& at(int screenRow, int screenColumn) {
        return cells[static_cast<std::size_t>((screenRow - top) * width() + (screenColumn - left))];
    }
};

struct Kit {
    bool setUp = false;
    std::uint16_t* video = nullptr;
    int rows = SCREEN_ROWS;
    int columns = SCREEN_COLUMNS;
    std::array<std::uint16_t, SCREEN_ROWS * SCREEN_COLUMNS> ground{};  // the screen at set-up
    std::array<Window, WK_MAX_WINDOWS + 1> windows{};                  // slot 0 unused
    WkWindow active = -1;
    int nextStackPlace = 1;
    bool cursorShown = true;
    bool snowFree = false;
    bool escapeChecking = false;
    int error = 0;
};

Kit& kit();
// The window behind a handle, or nullptr (with WK_ERR_NO_WINDOW) when it is not open.
Window* window(WkWindow handle);
// Puts the ground and every shown window with its shadow into video memory.
void draw();
// The screen's cursor to the active window's cursor.
void place_cursor();
// Writes one character and attribute at an inside position of a window (kept in the window,
// shown by the next draw); false outside the inside.
bool put_inside(Window& w, int row, int column, std::uint8_t character, std::uint8_t attr);

}  // namespace wk_internal
