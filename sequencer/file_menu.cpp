/*
 * Runs the File pull-down and the commands behind it. file_menu loops on scan codes: cursor keys
 * move a remembered row, and letters run a command. Enter, Left and Right only push letters to be
 * read later, so both ways of picking an item share one path. The Path item passes the typed text
 * through normalise_entry to apply_path_entry, which rewrites the song path. When the loop ends
 * the covered screen is put back, and the result tells the main loop whether to quit.
 */
#include "file_menu.h"

#include <cstring>

#include "colours.h"
#include "dos_shell.h"
#include "file_list.h"
#include "kits/text_screen.h"
#include "main_loop.h"
#include "main_screen.h"
#include "menu_boxes.h"
#include "menu_keys.h"
#include "midi_export.h"
#include "mpu_driver.h"
#include "rescue.h"
#include "song.h"
#include "song_file.h"

namespace {

constexpr int ITEM_COLUMN = 6;
constexpr int FIRST_ROW = 3, LAST_ROW = 9;
constexpr int PATH_FIELD = 38;

// Kept while the program runs: the menu reopens on the item used last.
int fileMenuRow = FIRST_ROW;

// These three arrays run in the order of the rows and share the index row - FIRST_ROW: row 5 gives
// index 2, which is "Save", "S" and KEY_S.
constexpr const char* ITEMS[] = {"New", "Open", "Save", "Path", "DOS shell", "MIDI file", "Quit"};
constexpr const char* ITEM_KEYS[] = {"N", "O", "S", "P", "D", "M", "Q"};
constexpr std::uint8_t ITEM_SCANS[] = {KEY_N, KEY_O, KEY_S, KEY_P, KEY_D, KEY_M, KEY_Q};

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void new_song_command() {
    MenuBox box;
    open_menu_box(box, 6, 4, 47, 7, FRAME_SINGLE, 15);
    write_prompt(8, 5, "NEW -- INITIALIZE RECORDER?  (Y/N) ", "Y/N", true);
    if (read_scan() == KEY_Y) {
        echo_answer("YES");
        write_prompt(8, 6, "Are you sure (Y/N)? ", "Y/N", true);
        if (read_scan() == KEY_Y) {
            echo_answer("YES");
            new_song();
            apply_card_settings();
            mark_song_kept();
        }
    }
    close_box(box);
}

// The list is left up on return, whether or not a song was picked; file_menu takes it down with
// close_song_list, and another caller would have to do the same.
void open_song() {
    scr_cursor_shape(SCR_CURSOR_HIDDEN);
    list_song_files("Sequencer", ".REC");
    char name[16] = {};
    if (pick_song_file(name)) load_song_file(name);
    scr_cursor_shape(SCR_CURSOR_SHOWN);
}

void apply_path_entry(const char* entry) {
    const std::size_t length = std::strlen(entry);
    char* path = song_path();
    if (length == 0) {
        song_drive() = current_drive_letter();
        path[0] = song_drive();
        std::strcpy(path + 1, ":");
    } else if (length == 1 && is_letter(entry[0])) {
        song_drive() = entry[0];
        path[0] = entry[0];
        std::strcpy(path + 1, ":");
    } else if (length == 2 && is_letter(entry[0]) && entry[1] == ':') {
        std::strcpy(path, entry);
        song_drive() = entry[0];
    } else if (length > 2) {
        // Cut to leave room for the backslash that makes it a folder prefix.
        std::size_t kept = length;
        if (kept > SONG_PATH_SIZE) kept = SONG_PATH_SIZE;
        std::memcpy(path, entry, kept);
        path[kept] = '\0';
        if (path[kept - 1] != '\\') {
            // A full-length entry loses its last character to the backslash. The terminator can
            // then land on path[SONG_PATH_SIZE], so the buffer needs one byte more than that
            // constant.
            if (kept == SONG_PATH_SIZE) --kept;
            path[kept] = '\\';
            path[kept + 1] = '\0';
        }
    } else {
        std::strcpy(path, entry);
    }
}

void enter_path() {
    MenuBox box;
    open_normal_box(box, 17, 4, 76, 9);
    scr_write(19, 6, "Enter New Path?  ", colours.normalFg, colours.normalBg);
    scr_write(19, 7, "e.g.  C:\\SONGS\\", colours.normalFg, colours.normalBg);
    scr_goto(19 + 17, 6);
    char entry[PATH_FIELD + 1] = {};
    std::strncpy(entry, song_path(), PATH_FIELD);
    if (scr_line_input(entry, PATH_FIELD)) {
        // Must come first, since apply_path_entry recognises drive letters in upper case only.
        normalise_entry(entry);
        apply_path_entry(entry);
    }
    close_box(box);
}

bool file_menu() {
    MenuBox box;
    open_menu_box(box, 4, 2, 16, 10, FRAME_SINGLE, colours.menuFg);
    for (int i = 0; i <= LAST_ROW - FIRST_ROW; ++i)
        write_menu_item(ITEM_COLUMN, FIRST_ROW + i, ITEMS[i]);
    bool done = false;
    bool quit = false;
    while (!done) {
        // Set again on each pass, because enter_path opens its box in the normal colours and then
        // returns to this loop.
        set_menu_colours();
        scr_goto(ITEM_COLUMN, fileMenuRow);
        const std::uint8_t scan = read_scan();
        if (move_menu_cursor(scan, fileMenuRow, FIRST_ROW, LAST_ROW)) continue;
        // An item run by its letter becomes the one the menu reopens on.
        for (int i = 0; i <= LAST_ROW - FIRST_ROW; ++i)
            if (scan == ITEM_SCANS[i]) fileMenuRow = FIRST_ROW + i;
        switch (scan) {
        case KEY_ESC:
        case KEY_X: done = true; break;
        case KEY_N:
            new_song_command();
            done = true;
            break;
        case KEY_O:
            open_song();
            done = true;
            break;
        case KEY_S:
            save_song_file();
            done = true;
            break;
        case KEY_P: enter_path(); break;
        case KEY_D:
            open_command_shell();
            done = true;
            break;
        case KEY_M:
            export_midi_file();
            done = true;
            break;
        case KEY_Q:
            if (ask_quit()) {
                quit = true;
                done = true;
            }
            break;
        case KEY_ENTER: scr_push_keys(ITEM_KEYS[fileMenuRow - FIRST_ROW]); break;
        // X closes this menu and the second letter is left for the main loop, where O opens the
        // options menu and T, for Right, the tracks menu.
        case KEY_LEFT: scr_push_keys("XO"); break;
        case KEY_RIGHT: scr_push_keys("XT"); break;
        default: break;
        }
    }
    // The list went up over a screen that already held this box, so the two are put back in
    // reverse order.
    close_song_list();
    close_box(box);
    set_normal_colours();
    draw_track_table();
    return quit;
}
