/*
 * Describes the menu tree as constant tables, opens the main window and hands control to the
 * window kit. An item carries either a handler or a drop-down; a handler shared by several items
 * asks the kit which one was picked. build_menus must run before run_menus, because the menus hold
 * no items, counts or colours until it fills them in.
 */
#include "menus.h"

#include <cstring>

#include "colours.h"
#include "file_menu.h"
#include "kits/window_kit.h"
#include "map_dialogs.h"
#include "map_editor.h"
#include "message_boxes.h"
#include "shell_commands.h"
#include "sync_link.h"

namespace {

// BIOS key codes: the scan code is in the high byte, and the low byte is zero because these keys
// give no character.
constexpr std::uint16_t F2 = 0x3C00;
constexpr std::uint16_t F3 = 0x3D00;
constexpr std::uint16_t F4 = 0x3E00;
constexpr std::uint16_t ALT_X = 0x2D00;

// The bar is the main window's first inside row; the tree's columns are the screen's.
constexpr int BAR_LEFT = 1;

// Serves Send Map and both Writing items. The identifier alone picks the message, so MenuId and
// LinkItem must keep the same numbers for them.
void send_for_item() { (void)send_message_for_item(wk_menu_item_id()); }
void get_for_item() { (void)get_map(); }

const WkMenuItem FILE_ITEMS[] = {
    {"Load       ", ITEM_LOAD, 'L', 0, 0, 0, 0, load_map, nullptr},
    {"Save       ", ITEM_SAVE, 'S', 0, 1, 0, 0, save_map, nullptr},
    {"Delete     ", ITEM_DELETE, 'D', 0, 2, 0, 0, delete_map, nullptr},
    {"Directory  ", ITEM_DIRECTORY, 'r', 0, 3, 0, 0, list_directory, nullptr},
    {"ToDOS Shell", ITEM_SHELL, 'T', 0, 4, 0, 0, command_shell, nullptr},
    {"Quit       ", ITEM_QUIT, 'Q', ALT_X, 5, 0, 0, confirm_quit, nullptr},
};
const WkMenuItem SONG_MAP_ITEMS[] = {
    {"Send Map   ", ITEM_SEND, 'M', 0, 0, 0, 0, send_for_item, nullptr},
    {"Get Map    ", ITEM_GET, 'G', 0, 1, 0, 0, get_for_item, nullptr},
    {"Edit Map   ", ITEM_EDIT, 'E', 0, 2, 0, WK_ITEM_CLOSE_FIRST, edit_map, nullptr},
    {"Clear Map   ", ITEM_CLEAR, 'C', 0, 3, 0, WK_ITEM_CLOSE_FIRST, clear_map, nullptr},
    {"Set Time Sig", ITEM_TIME_SIG, 'i', 0, 5, 0, 0, enter_time_sig, nullptr},
    {"Set Start Time", ITEM_START_TIME, 'T', 0, 6, 0, 0, enter_start_time, nullptr},
    {"Set Start Type", ITEM_START_TYPE, 'S', 0, 7, 0, 0, choose_start_type, nullptr},
    {"Set Stop Type", ITEM_STOP_TYPE, 'p', 0, 8, 0, 0, choose_stop_type, nullptr},
};
const WkMenuItem SMPTE_ITEMS[] = {
    {"Specify Offset", ITEM_OFFSET, 'O', 0, 0, 0, 0, enter_offset, nullptr},
    {"Specify UserBits", ITEM_USER_BITS_DIALOG, 'U', 0, 1, 0, 0, enter_user_bits, nullptr},
    {"Set Format   ", ITEM_FORMAT, 'F', 0, 2, 0, 0, choose_frame_format, nullptr},
    {"Start Writing", ITEM_WRITING_START, 'W', 0, 4, 0, 0, send_for_item, nullptr},
    {"Stop  Writing", ITEM_WRITING_STOP, 'p', 0, 5, 0, 0, send_for_item, nullptr},
};

WkMenu fileMenu{2, 17, 10, 29, WK_BORDER_SINGLE_TOP_DOUBLE_SIDES, false};
WkMenu songMapMenu{2, 35, 12, 54, WK_BORDER_SINGLE_TOP_DOUBLE_SIDES, false};
WkMenu smpteMenu{2, 53, 10, 72, WK_BORDER_SINGLE_TOP_DOUBLE_SIDES, false};

// The drop-downs' left columns 17, 35 and 53 are repeated here less BAR_LEFT, so a menu and its
// title must be moved together.
const WkMenuItem BAR_ITEMS[] = {
    {"File ", MENU_FILE, 'F', F2, 0, 17 - BAR_LEFT, 0, nullptr, &fileMenu},
    {"Song Map", MENU_SONG_MAP, 'M', F3, 0, 35 - BAR_LEFT, 0, nullptr, &songMapMenu},
    {"SMPTE", MENU_SMPTE, 'S', F4, 0, 53 - BAR_LEFT, 0, nullptr, &smpteMenu},
};
WkMenu bar{1, BAR_LEFT, 1, 78, WK_BORDER_NONE, true};

void colour_menu(WkMenu& menu, const WkMenuItem* items, int count, int shadow) {
    menu.borderAttr = menuBorderAttr;
    menu.textAttr = dialogAttr;
    menu.letterAttr = accentAttr;
    menu.dimAttr = dimAttr;
    menu.selectAttr = highlightAttr;
    menu.shadowAttr = shadow;
    menu.items = items;
    menu.count = count;
}

}  // namespace

WkWindow mainWindow = -1;

void build_menus() {
    const WkWindow main = mainWindow = wk_open(
        0, 0, lastRow, lastColumn, WK_BORDER_DOUBLE_TOP_SINGLE_SIDES, mainBorderAttr, mainTextAttr);
    // On failure mainWindow stays negative and the menus stay without items.
    if (main < 0) return;
    const char* title = " VANTOR Tempo Map Editor ";
    // Right-aligned: with lastColumn 79 the 25 characters start at column 53.
    wk_border_text(main, false, lastColumn - 1 - static_cast<int>(std::strlen(title)), title,
                   mainBorderAttr);
    wk_border_text(main, false, 2, " CHRONEX Plus MIDI Utility ", mainBorderAttr);
    // The counts are written by hand and must follow the tables when an item is added or removed.
    colour_menu(fileMenu, FILE_ITEMS, 6, DIALOG_SHADOW_ATTR);
    colour_menu(songMapMenu, SONG_MAP_ITEMS, 8, DIALOG_SHADOW_ATTR);
    colour_menu(smpteMenu, SMPTE_ITEMS, 5, DIALOG_SHADOW_ATTR);
    colour_menu(bar, BAR_ITEMS, 3, -1);
    // With lastColumn 79 this gives 78, the value the bar starts with; a screen of another width
    // needs it set here.
    bar.right = lastColumn - 1;
}

void run_menus() {
    for (;;) {
        // Each return is shown as an error and the menu starts again; the way out is through a
        // handler, as confirm_quit does with fatal_exit.
        const int error = wk_menu_run(&bar);
        show_error(wk_error_text(error));
    }
}
