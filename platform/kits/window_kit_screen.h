// The window kit's screen: set-up, adapter detection, the cursor, saving the whole screen.
#pragma once
#include <cstdint>

#include "api/pc.h"

// The display adapters the kit tells apart. The types up to WK_ADAPTER_LAST are the known range.
enum WkAdapter : int {
    WK_ADAPTER_NONE = 0,
    WK_ADAPTER_MDA = 1,
    WK_ADAPTER_CGA = 2,
    WK_ADAPTER_EGA_COLOUR = 3,
    WK_ADAPTER_EGA_MONO = 4,
    WK_ADAPTER_MCGA_COLOUR = 5,
    WK_ADAPTER_MCGA_MONO = 6,
    WK_ADAPTER_VGA_COLOUR = 7,
    WK_ADAPTER_VGA_MONO = 8,
    WK_ADAPTER_HERCULES = 9,
    WK_ADAPTER_HERCULES_PLUS = 10,
    WK_ADAPTER_HERCULES_INCOLOUR = 11,
    WK_ADAPTER_LAST = WK_ADAPTER_HERCULES_INCOLOUR,
};

// Finds the adapter from what the BIOS reports. This PC's BIOS answers the video mode only, so a
// monochrome display (mode 7) is a VGA on a monochrome display and any other a VGA in colour.
int wk_video_adapter();
// Monochrome display adapters, and EGA, MCGA or VGA on a monochrome display.
bool wk_adapter_monochrome(int adapter);

// Finds the text video memory (0xB000 in mode 7, else 0xB800), takes the screen as it is as the
// ground the windows stand on, and forgets any windows. Returns false when no video memory is
// there.
bool wk_setup();
bool wk_is_set_up();
int wk_screen_rows();
int wk_screen_columns();
std::uint16_t* wk_video();  // the text video memory the kit writes to; nullptr before set-up

// Writing in step with the display's retrace, against snow on a CGA. Kept as a setting: video
// memory on this PC shows no snow, so writes need not wait.
void wk_set_snow_free(bool on);
bool wk_snow_free();

// The whole screen with the cursor's place and whether it was shown.
struct WkSavedScreen {
    std::uint16_t cells[SCREEN_ROWS * SCREEN_COLUMNS] = {};
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorShown = true;
    bool valid = false;
};
// False (WK_ERR_NOT_SET_UP) before set-up.
bool wk_save_screen(WkSavedScreen* saved);
// Puts the cells, the cursor and its visibility back. The kit's windows stay as they are in its
// memory; the next kit drawing covers the screen with them again.
void wk_restore_screen(const WkSavedScreen* saved);

void wk_cursor_hide();
void wk_cursor_show();
bool wk_cursor_shown();
