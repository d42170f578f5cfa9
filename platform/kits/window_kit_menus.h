// The window kit's menus: a bar of items, each opening a pull-down menu or running a routine;
// quick-select letters, hot keys, dimmed items and items that close the menus before they run.
#pragma once
#include <cstdint>

struct WkMenu;

enum WkItemFlags : unsigned {
    WK_ITEM_DIMMED = 1,       // shown in the dim attribute, cannot be chosen
    WK_ITEM_CLOSE_FIRST = 2,  // every menu is closed before the routine runs
};

struct WkMenuItem {
    const char* text = "";
    int id = 0;                // what wk_menu_item_id() gives while the item is carried out
    char letter = 0;           // quick-select letter: its first place in the text is shown marked
    std::uint16_t hotKey = 0;  // a key that carries the item out while the menu runs; 0 none
    int row = 0;               // place inside the menu's window
    int column = 0;
    unsigned flags = 0;
    void (*routine)() = nullptr;      // runs when chosen (with its pull-down still open)
    const WkMenu* submenu = nullptr;  // opens when chosen, when there is no routine
};

struct WkMenu {
    int top = 0, left = 0, bottom = 0, right = 0;  // the window, border included
    int borderType = 0;
    bool bar = false;  // a bar: Left and Right move, a pull-down: Up and Down
    int borderAttr = 0x07;
    int textAttr = 0x07;
    int letterAttr = 0x0F;
    int dimAttr = 0x08;
    int selectAttr = 0x70;
    int shadowAttr = -1;  // -1: no shadow
    const WkMenuItem* items = nullptr;
    int count = 0;
};

// Runs the menu from its bar: the first item is selected, Left and Right move, Enter, Down or an
// item's letter opens its pull-down or carries it out. In a pull-down Up and Down move, Enter or
// a letter carries out, Esc closes it and goes back to the bar, Left and Right open the
// neighbour's. An item's hot key carries it out from anywhere in the menu. Returns only on an
// error, or WK_ERR_ESCAPE for Esc on the bar while escape checking is on; the menu's windows are
// closed then.
int wk_menu_run(const WkMenu* bar);
// The identifier of the item being carried out (0 outside the menu).
int wk_menu_item_id();
