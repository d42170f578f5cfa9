/*
 * Holds the screen's colour attributes and size, and fills them in from the video adapter the
 * window kit reports.
 */
#include "colours.h"

#include "frame.h"
#include "kits/window_kit.h"

// The same values as colour_set, so the two lists should be changed together.
int mainTextAttr = 0x71;
int mainBorderAttr = 0x09;
int menuBorderAttr = 0x19;
int dialogAttr = 0x1E;
int highlightAttr = 0x5E;
int accentAttr = 0x1F;
int dimAttr = 0x10;
int valueAttr = 0x71;
int labelAttr = 0x70;
int lastRow = 24;
int lastColumn = 79;

namespace {

// Uses just two attributes, bright (0x0F) and reversed (0x70), so roles that differ in colour can
// look alike here.
void monochrome_set() {
    mainTextAttr = 0x0F;
    mainBorderAttr = 0x0F;
    menuBorderAttr = 0x70;
    dialogAttr = 0x0F;
    highlightAttr = 0x70;
    accentAttr = 0x0F;
    dimAttr = 0x0F;
    valueAttr = 0x0F;
    labelAttr = 0x70;
}

void colour_set() {
    mainTextAttr = 0x71;
    mainBorderAttr = 0x09;
    menuBorderAttr = 0x19;
    dialogAttr = 0x1E;
    highlightAttr = 0x5E;
    accentAttr = 0x1F;
    dimAttr = 0x10;
    valueAttr = 0x71;
    labelAttr = 0x70;
}

}  // namespace

void setup_screen() {
    static bool done = false;
    if (done) return;
    done = true;
    const int adapter = wk_video_adapter();
    // Both adapter checks come before any colour is chosen, and fatal_exit does not return.
    if (adapter == WK_ADAPTER_NONE) fatal_exit("No Screen...so you can't read this anyway!");
    if (adapter < WK_ADAPTER_NONE || adapter > WK_ADAPTER_LAST)
        fatal_exit("Unknown video adapter (should NOT happen)");
    if (wk_adapter_monochrome(adapter)) {
        monochrome_set();
    } else {
        colour_set();
        // CGA text memory shows snow when it is written during display, so only that adapter gets
        // the guarded writes.
        if (adapter == WK_ADAPTER_CGA) wk_set_snow_free(true);
    }
    // Counts become last indexes: 25 rows give 24.
    lastRow = wk_screen_rows() - 1;
    lastColumn = wk_screen_columns() - 1;
    wk_set_escape_checking(false);
}
