// The window kit's pick list: a window of items, one chosen with a selection bar.
#pragma once

struct WkPickStyle {
    int borderType = 2;
    int borderAttr = 0x07;
    int itemAttr = 0x07;
    int selectAttr = 0x70;
    int shadowAttr = -1;  // -1: no shadow
    const char* title = nullptr;
    int titleAttr = 0x07;
};

// Shows the items in a window from (top, left) down to `bottom`; `right` 0 makes it as wide as
// the longest item. The list scrolls when there are more items than rows. Up, Down, PgUp, PgDn,
// Home and End move the bar, a letter moves it to the next item that starts with it, Enter
// chooses. Gives the index chosen, or -1 with the error (WK_ERR_ESCAPE for Esc, WK_ERR_NO_ITEMS,
// WK_ERR_NO_ROOM). The window is closed again either way.
int wk_pick(int top, int left, int bottom, int right, const char* const* items, int count,
            int preselected, const WkPickStyle* style);
