// The window kit's error numbers. A kit call that fails returns false, -1 or an error number and
// leaves the number in wk_error(); the texts are for the user.
#pragma once

enum WkError : int {
    WK_OK = 0,
    WK_ERR_ESCAPE = 1,  // the user pressed Esc
    WK_ERR_TOO_MANY_WINDOWS = 2,
    WK_ERR_NO_ROOM = 3,     // the window does not fit on the screen
    WK_ERR_NO_WINDOW = 4,   // no such window, or none active
    WK_ERR_NOT_SET_UP = 5,  // wk_setup() has not run
    WK_ERR_NO_ITEMS = 6,    // a menu or pick list with nothing to choose
    WK_ERR_NO_FIELDS = 7,
    WK_ERR_BAD_PATH = 22,  // a path, drive or directory that does not exist
    WK_ERR_DISK = 23,      // the disk did not answer
    WK_ERR_NO_FILES = 24,  // neither a file nor a directory matched
};

int wk_error();
void wk_set_error(int error);
// "No files matched filespec", "Path invalid or not found", ...; "Unknown window kit error" for
// numbers the kit does not use.
const char* wk_error_text(int error);
