/*
 * Draws the matching song files as a grid of up to 40 names in a box over the screen, and moves a
 * bar over them to choose one. The names are kept nowhere but on the screen: pick_song_file reads
 * the chosen one back from the cells, so list_song_files must have drawn the box first. The
 * listing also sets the count that the bar's moves go by, and close_song_list puts back the screen
 * behind the box.
 */
#include "file_list.h"

#include <cstdio>
#include <cstring>

#include "api/dos.h"
#include "kits/text_screen.h"
#include "menu_boxes.h"
#include "menu_keys.h"
#include "song_file.h"

namespace {

constexpr int LIST_LEFT = 1, LIST_TOP = 5, LIST_RIGHT = 80, LIST_BOTTOM = 16;
constexpr int LIST_FG = 0, LIST_BG = 7;  // black on light grey
constexpr int NAMES_PER_COLUMN = 8;
constexpr int CELL_WIDTH = 14;
constexpr int NAME_WIDTH = 12;

MenuBox listBox;
bool listShown = false;
int songFileCount = 0;

// Names run down, eight to a column. Name 9 stands at column 19, row 8, and name 40 at column 61,
// row 15, just above the box's lower line.
int cell_column(int n) { return 5 + CELL_WIDTH * ((n - 1) / NAMES_PER_COLUMN); }

int cell_row(int n) { return 8 + (n - 1) % NAMES_PER_COLUMN; }

// The bar covers the name's cell and one column either side of its 12 characters.
void paint_bar(int position, int foreground, int background) {
    scr_write_colours(cell_column(position) - 1, cell_row(position), CELL_WIDTH, foreground,
                      background);
}

}  // namespace

void list_song_files(const char* title, const char* extension) {
    // Listing again over an open box must not save again, or the box itself would take the place
    // of the screen behind it.
    if (!listShown) scr_save(LIST_LEFT, LIST_TOP, LIST_RIGHT, LIST_BOTTOM, &listBox.saved);
    listShown = true;
    scr_fill(LIST_LEFT, LIST_TOP, LIST_RIGHT, LIST_BOTTOM, LIST_FG, LIST_BG);
    scr_frame(LIST_LEFT, LIST_TOP, LIST_RIGHT, LIST_BOTTOM, FRAME_SINGLE, LIST_FG, LIST_BG);
    char text[128];
    std::snprintf(text, sizeof text, "VANTOR %s Files", title);
    scr_write(3, 6, text, LIST_FG, LIST_BG);
    std::snprintf(text, sizeof text, "PATH = %s", song_path());
    scr_write(31, 6, text, LIST_FG, LIST_BG);

    char pattern[SONG_PATH_SIZE + 16];
    std::snprintf(pattern, sizeof pattern, "%s*%s", song_path(), extension);
    int count = 0;
    DosFind find;
    int code = dos_find_first(pattern, DOS_ATTR_NORMAL, &find);
    while (code == DOS_OK && count < FILE_LIST_MAX) {
        ++count;
        scr_write(cell_column(count), cell_row(count), find.name, LIST_FG, LIST_BG);
        // After name 40 no further search is made, so code stays DOS_OK, which tells the line
        // after the loop that the search is still open.
        if (count < FILE_LIST_MAX) code = dos_find_next(&find);
    }
    if (code == DOS_OK) dos_find_close(&find);  // stopped at the fortieth with more to come

    if (count > 0) {
        std::uint32_t bytes = 0;
        if (dos_free_space(song_drive() - 'A', &bytes) == DOS_OK)
            std::snprintf(text, sizeof text, " %lu bytes free. ",
                          static_cast<unsigned long>(bytes));
        else
            std::snprintf(text, sizeof text, " Invalid Drive. ");
        scr_write(52, 7, text, 7, 0);
    }
    songFileCount = count;
}

void close_song_list() {
    if (!listShown) return;
    close_box(listBox);
    listShown = false;
}

int next_pick_position(int p, int scan, int fileCount) {
    switch (scan) {
    case KEY_HOME: return 1;
    case KEY_UP: return p > 1 ? p - 1 : p;
    case KEY_PGUP: return p - (p - 1) % NAMES_PER_COLUMN;
    case KEY_LEFT: return p > NAMES_PER_COLUMN ? p - NAMES_PER_COLUMN : p;
    // A move by a whole column may land on an empty cell: with 10 files, Right from 5 gives 13.
    // Enter there makes pick_song_file return false.
    case KEY_RIGHT: return (fileCount > NAMES_PER_COLUMN && p < 33) ? p + NAMES_PER_COLUMN : p;
    case KEY_END: return fileCount > 0 ? fileCount : p;
    case KEY_DOWN: return p < fileCount ? p + 1 : p;
    case KEY_PGDN:
        // With more than one column the bar goes to the lowest cell of its own: 10 gives 10 - 1 +
        // 7 = 16.
        if (fileCount > NAMES_PER_COLUMN)
            return p < FILE_LIST_MAX ? p - (p - 1) % NAMES_PER_COLUMN + 7 : p;
        return fileCount > 0 ? fileCount : p;
    default: return p;
    }
}

bool pick_song_file(char* name) {
    int position = 1;
    for (;;) {
        paint_bar(position, 7, 0);
        const std::uint8_t scan = read_scan();
        if (scan == KEY_ESC) {
            paint_bar(position, LIST_FG, LIST_BG);
            return false;
        }
        if (scan == KEY_ENTER) {
            // The name is what the cell shows, trailing blanks removed.
            int length = 0;
            for (int i = 0; i < NAME_WIDTH; ++i) {
                // The low byte of a screen cell is the character, the high byte its colours. The
                // caller's buffer needs 13 bytes: 12 characters and the closing zero.
                const char c = static_cast<char>(
                    scr_cell(cell_column(position) + i, cell_row(position)) & 0xFF);
                name[i] = c;
                if (c != ' ' && c != '\0') length = i + 1;
            }
            name[length] = '\0';
            paint_bar(position, LIST_FG, LIST_BG);
            return length > 0;
        }
        if (songFileCount == 0) continue;  // nothing to move over
        const int next = next_pick_position(position, scan, songFileCount);
        if (next != position) {
            paint_bar(position, LIST_FG, LIST_BG);
            position = next;
        }
    }
}
