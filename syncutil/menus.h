// syncutil's main window and its menu tree: the bar with File, Song Map and SMPTE.
#pragma once

#include "kits/window_kit_windows.h"

// Menu item identifiers.
enum MenuId : int {
    MENU_FILE = 2,
    MENU_SONG_MAP = 3,
    MENU_SMPTE = 4,
    ITEM_LOAD = 21,
    ITEM_SAVE = 22,
    ITEM_DELETE = 23,
    ITEM_DIRECTORY = 24,
    ITEM_SHELL = 25,
    ITEM_QUIT = 26,
    ITEM_SEND = 31,
    ITEM_GET = 32,
    ITEM_EDIT = 33,
    ITEM_CLEAR = 38,
    ITEM_TIME_SIG = 35,
    ITEM_START_TIME = 36,
    ITEM_START_TYPE = 37,
    ITEM_STOP_TYPE = 39,
    ITEM_OFFSET = 41,
    ITEM_USER_BITS_DIALOG = 42,
    ITEM_FORMAT = 43,
    ITEM_WRITING_START = 45,
    ITEM_WRITING_STOP = 46,
};

extern WkWindow mainWindow;  // the whole screen, under everything

// Opens the main window over the whole screen with its border titles, and makes the menus.
void build_menus();
// The menu loop: runs the kit's menu and shows every error it ends with; never returns.
[[noreturn]] void run_menus();
