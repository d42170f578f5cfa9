/*
 * Keeps the kit's last error number in its shared state and turns numbers into user texts. Setting
 * is a plain overwrite, so a later error replaces an earlier one.
 */
#include "kits/window_kit_errors.h"

#include "kits/window_kit_state.h"

int wk_error() { return wk_internal::kit().error; }
void wk_set_error(int error) { wk_internal::kit().error = error; }

const char* wk_error_text(int error) {
    switch (error) {
    case WK_OK: return "No error";
    case WK_ERR_ESCAPE: return "Esc pressed";
    case WK_ERR_TOO_MANY_WINDOWS: return "Too many windows open";
    case WK_ERR_NO_ROOM: return "Window does not fit on the screen";
    case WK_ERR_NO_WINDOW: return "No such window";
    case WK_ERR_NOT_SET_UP: return "Screen not set up";
    case WK_ERR_NO_ITEMS: return "Nothing to choose from";
    case WK_ERR_NO_FIELDS: return "Form has no fields";
    case WK_ERR_BAD_PATH: return "Path invalid or not found";
    case WK_ERR_DISK: return "Disk not responding";
    case WK_ERR_NO_FILES: return "No files matched filespec";
    // Also reached by the gaps in the numbering, such as 8 to 21.
    default: return "Unknown window kit error";
    }
}
