// The three windows that always show the tempo map: Start Time, the entry list and Other Info.
#pragma once
#include <cstdint>

#include "kits/window_kit_windows.h"

enum ShowMask : unsigned {
    SHOW_START_TIME = 0x01,
    SHOW_ENTRIES = 0x02,
    SHOW_TIME_SIG = 0x04,
    SHOW_START_TYPE = 0x08,
    SHOW_STOP_TYPE = 0x10,
    SHOW_OFFSET = 0x20,
    SHOW_USER_BITS = 0x40,
    SHOW_FRAME_FORMAT = 0x80,
    SHOW_ALL = 0xFF,
};

inline constexpr int VISIBLE_ROWS = 10;

// The list's view: the entry on its first row and the cursor's row and column (1 location,
// 2 tempo). Kept from one run of the editor to the next.
extern std::uint16_t topIndex;
extern int mapCursorRow;
extern int mapCursorColumn;

extern WkWindow startTimeWindow;
extern WkWindow mapWindow;
extern WkWindow otherInfoWindow;

// Opens the three windows (Start Time, Other Info, the list) and draws everything.
void open_map_windows();
// Draws the parts the mask names; each makes its window active first.
void redraw_screen(unsigned mask);
// One cell of entry i on list row r (column 1 location, 2 tempo) in an attribute; nothing for
// an entry past the end.
void draw_cell(std::uint16_t index, int row, int column, int attr);
