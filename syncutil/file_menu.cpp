/*
 * Gets a file name from the user and then loads, saves or deletes a map with it. The three
 * handlers share one shape: hot keys off, name_for_handler, the work with its message boxes, hot
 * keys on. The name comes from a typed line or, when that is empty, from a drive list followed by
 * a file list. Failures travel through the kit's error number, which name_for_handler turns into
 * an error box unless the user pressed Escape.
 */
#include "file_menu.h"

#include <cstdio>
#include <cstring>

#include "api/dos.h"
#include "colours.h"
#include "hot_keys.h"
#include "kits/window_kit.h"
#include "map_file.h"
#include "map_windows.h"
#include "message_boxes.h"
#include "sync_link.h"

namespace {

constexpr int MAX_DRIVES = 26;

char fileName[FILE_NAME_SIZE] = {};
bool drivesKnown = false;
int driveCount = 0;
int currentDrive = 0;
int driveListBottom = 0;
const char* const DRIVE_TEXTS[MAX_DRIVES] = {
    "A:", "B:", "C:", "D:", "E:", "F:", "G:", "H:", "I:", "J:", "K:", "L:", "M:",
    "N:", "O:", "P:", "Q:", "R:", "S:", "T:", "U:", "V:", "W:", "X:", "Y:", "Z:"};

bool blank(char c) { return c == ' ' || c == '\t'; }

WkPickStyle list_style() {
    WkPickStyle style;
    style.borderType = WK_BORDER_DOUBLE_TOP_SINGLE_SIDES;
    style.borderAttr = menuBorderAttr;
    style.itemAttr = dialogAttr;
    style.selectAttr = highlightAttr;
    return style;
}

// DOS is asked only the first time. Afterwards currentDrive holds the last drive picked, which the
// list offers again.
void learn_drives() {
    if (drivesKnown) return;
    drivesKnown = true;
    currentDrive = dos_current_drive();
    driveCount = dos_drive_count();
    // Keeps the count within DRIVE_TEXTS and leaves at least one entry to pick.
    if (driveCount < 1) driveCount = 1;
    if (driveCount > MAX_DRIVES) driveCount = MAX_DRIVES;
    // The list grows down from row 2; on a short screen it scrolls rather than run off it.
    driveListBottom = driveCount + 3;
    if (driveListBottom > wk_screen_rows() - 2) driveListBottom = wk_screen_rows() - 2;
}

// Has three outcomes: false when the window or the input failed, true with a name, and true with
// an empty name, which sends ask_file_name on to the lists.
bool typed_name(char* name, int size) {
    const WkWindow w =
        wk_open(2, 2, 4, 76, WK_BORDER_DOUBLE_TOP_SINGLE_SIDES, menuBorderAttr, dialogAttr);
    if (w < 0) return false;
    wk_shadow(w, DIALOG_SHADOW_ATTR);
    wk_title(w, "Enter Filename - (CR for menu)", highlightAttr);
    fileName[0] = '\0';
    const int read = wk_line_input(fileName, FILE_NAME_SIZE);
    wk_close(w);
    name[0] = '\0';
    if (read != WK_OK) return false;
    // Blanks on either side of the name are dropped.
    const char* from = fileName;
    while (blank(*from)) ++from;
    int length = static_cast<int>(std::strlen(from));
    while (length > 0 && blank(from[length - 1])) --length;
    if (length == 0) return true;
    const bool extension = std::memchr(from, '.', static_cast<std::size_t>(length)) != nullptr;
    // The precision stops the copy before the trailing blanks. "SONG" becomes "SONG.map", while
    // "SONG.BAK" stays as typed.
    std::snprintf(name, static_cast<std::size_t>(size), "%.*s%s", length, from,
                  extension ? "" : ".map");
    return true;
}

// Cuts a name to `room` characters, keeping its end, for a line that must stay on one row.
const char* fitted(const char* name, int room, char* out, std::size_t size) {
    const int length = static_cast<int>(std::strlen(name));
    if (length <= room) return name;
    // With room 54 and a name of 60 characters, the last 51 follow the three dots. The room must
    // be at least 3, and out must hold room + 1 bytes.
    std::snprintf(out, size, "...%s", name + length - (room - 3));
    return out;
}

// Tests by opening for reading, so any failure to open counts as not there. The handle is closed
// again at once.
bool exists(const char* name) {
    int handle = -1;
    if (dos_open(name, DOS_READ, &handle) != DOS_OK) return false;
    dos_close(handle);
    return true;
}

// The handlers' shared start: a name, or the error box the kit's number calls for.
bool name_for_handler(char* name) {
    if (ask_file_name(name, PATH_SIZE)) return true;
    const int error = wk_error();
    // Giving up with Escape is no error, so it ends quietly.
    if (error != WK_ERR_ESCAPE) show_error(wk_error_text(error));
    return false;
}

}  // namespace

bool ask_file_name(char* name, int size) {
    learn_drives();
    // Escape checking is off in the rest of the program, so every return below has to switch it
    // off again.
    wk_set_escape_checking(true);
    if (!typed_name(name, size)) {
        wk_set_escape_checking(false);
        return false;
    }
    if (name[0] != '\0') {
        wk_set_escape_checking(false);
        return true;
    }
    const WkPickStyle style = list_style();
    // Only the drive list gets a shadow; the file lists use the plain style.
    WkPickStyle drives = style;
    drives.shadowAttr = DIALOG_SHADOW_ATTR;
    const int drive = wk_pick(2, 16, driveListBottom, 20, DRIVE_TEXTS, driveCount,
                              currentDrive < driveCount ? currentDrive : 0, &drives);
    if (drive < 0) {
        wk_set_escape_checking(false);
        // Any failed drive pick is reported as Escape, so the handlers show no box for it.
        wk_set_error(WK_ERR_ESCAPE);
        return false;
    }
    // Remembered even if no file is picked afterwards.
    currentDrive = drive;
    char pattern[16];
    // The file list takes the upper half of the screen: on 25 rows by 80 columns it ends at row
    // 12, column 77.
    const int bottom = (wk_screen_rows() - 1) / 2;
    const int right = wk_screen_columns() - 3;
    std::snprintf(pattern, sizeof pattern, "%s*.map", DRIVE_TEXTS[drive]);
    int result = wk_file_pick(pattern, 2, 2, bottom, right, &style, name, size);
    // Only an empty list leads to the second try with all files; another failure keeps its number
    // for the check below.
    if (result == WK_ERR_NO_FILES) {
        show_warning("No '.map' files found...listing all files");
        std::snprintf(pattern, sizeof pattern, "%s*.*", DRIVE_TEXTS[drive]);
        result = wk_file_pick(pattern, 2, 2, bottom, right, &style, name, size);
    }
    wk_set_escape_checking(false);
    if (result != WK_OK) {
        // Set last, so that the caller's wk_error reads this result and not one left by the calls
        // in between.
        wk_set_error(result);
        return false;
    }
    return true;
}

void delete_map() {
    // Hot keys stay off while the boxes read the keyboard. There is one way out, at the end; an
    // early return would leave them off. The same holds for save_map and load_map.
    remove_hot_keys();
    char name[PATH_SIZE];
    if (name_for_handler(name)) {
        if (exists(name)) {
            char shortName[PATH_SIZE];
            char question[PATH_SIZE + 32];
            // The question keeps to its one row: "Delete File ''? " and the answer take 19.
            std::snprintf(question, sizeof question, "Delete File '%s'? \033AnN\b",
                          fitted(name, 73 - 19, shortName, sizeof shortName));
            if (ask_yes_no(9, 2, 11, 76, question, false)) {
                // A read-only file or a write-protected disk keeps the file: saying it was
                // deleted would have the user count on a file that is still there.
                const int result = dos_delete(name);
                if (result == DOS_OK)
                    show_warningf("Deleted '%s'", name);
                else
                    show_errorf("Can't delete '%s': %s", name, dos_error_text(result));
            }
        } else {
            show_warningf("'%s' not found!", name);
        }
    }
    install_hot_keys();
}

void save_map() {
    remove_hot_keys();
    char name[PATH_SIZE];
    // The order matters: without a name nothing else is tried, and the overwrite question appears
    // only for a file that exists.
    if (name_for_handler(name) &&
        (!exists(name) ||
         ask_yes_no(9, 26, 13, 55, "\n File exists! Overwrite? \033AnN\b", false))) {
        show_statusf("Saving to %s", name);
        wait_ticks(SEND_SETTLE_TICKS);
        const MapFileResult result = save_map_file(name);
        // The status box is closed before the redraw or the error box takes the screen.
        close_status();
        if (result == MAP_FILE_OK)
            redraw_screen(SHOW_ALL);
        else
            show_error(map_file_result_text(result));
    }
    install_hot_keys();
}

void load_map() {
    remove_hot_keys();
    char name[PATH_SIZE];
    if (name_for_handler(name)) {
        int handle = -1;
        // Opened here rather than through exists, because read_map_image needs the handle.
        if (dos_open(name, DOS_READ, &handle) != DOS_OK) {
            show_error("Can't open file (may not exist)");
        } else {
            show_statusf("Loading %s", name);
            wait_ticks(SEND_SETTLE_TICKS);
            const MapFileResult result = read_map_image(handle);
            // Closed before the result is looked at, so a failed read does not keep the handle.
            dos_close(handle);
            close_status();
            if (result != MAP_FILE_OK) show_error(map_file_result_text(result));
            // Redraws after a failed read too, unlike save_map, which redraws only on success.
            redraw_screen(SHOW_ALL);
        }
    }
    install_hot_keys();
}
