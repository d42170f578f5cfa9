/*
 * Waits for a key on the main screen and turns it into an action until the user quits. Each pass
 * redraws the status fields, lets a held message be seen, shows the play hint, puts the text
 * cursor on the table cell and passes one scan code to dispatch. Plus and minus go to
 * change_value, which edits the song's arrays at the cell tableCursor points to. Several keys only
 * push other keys, which later passes or the menus they open read as if typed.
 */
#include "main_loop.h"

#include "colours.h"
#include "event_editor.h"
#include "file_menu.h"
#include "kits/text_screen.h"
#include "main_screen.h"
#include "options_menu.h"
#include "play.h"
#include "record.h"
#include "rescue.h"
#include "song.h"
#include "track_menu.h"

namespace {

// Scan codes the main loop acts on.
enum : std::uint8_t {
    SCAN_ESC = 1,
    SCAN_MINUS = 12,
    SCAN_EQUALS = 13,
    SCAN_E = 18,
    SCAN_R = 19,
    SCAN_T = 20,
    SCAN_O = 24,
    SCAN_P = 25,
    SCAN_LEFT_BRACKET = 26,
    SCAN_RIGHT_BRACKET = 27,
    SCAN_Y = 21,
    SCAN_ENTER = 28,
    SCAN_F = 33,
    SCAN_M = 50,
    SCAN_SPACE = 57,
    SCAN_F1 = 59,
    SCAN_F2 = 60,
    SCAN_F3 = 61,
    SCAN_HOME = 71,
    SCAN_UP = 72,
    SCAN_PGUP = 73,
    SCAN_KEYPAD_MINUS = 74,
    SCAN_LEFT = 75,
    SCAN_RIGHT = 77,
    SCAN_KEYPAD_PLUS = 78,
    SCAN_END = 79,
    SCAN_DOWN = 80,
    SCAN_PGDN = 81,
    SCAN_DEL = 83,
};

// Whole key words: Ctrl-C (scan code of C, control code 3) and Ctrl-Break (the BIOS's 0).
constexpr std::uint16_t KEY_CTRL_C = 0x2E03;
constexpr std::uint16_t KEY_CTRL_BREAK = 0x0000;

// With four tracks this is 13 + 4 - 1 = 16, the lowest row the cursor can reach.
constexpr int LAST_TRACK_ROW = FIRST_TRACK_ROW + TRACK_COUNT - 1;

void show_play_hint() {
    clear_status_line();
    if (any_track_has_data() && active_track_mask() != 0)
        show_status("PLAY MODE...Press SpaceBar to Start! ");
}

// Pushed keys are read by the next passes of the loop as if typed.
void push_repeated(char key) {
    // The buffer holds the longer run of 12 and its terminator. Each pushed key makes one step
    // through change_value, so a run that reaches a limit simply stops changing the value there.
    const int count = tableCursor.column == COLUMN_KEY ? 12 : 10;  // an octave in the Key column
    char keys[13] = {};
    for (int i = 0; i < count; ++i) keys[i] = key;
    scr_push_keys(keys);
}

// Goes through the tracks menu as if typed: with the cursor on row 14 it pushes "TD2". The track
// number has to be a single digit.
void push_delete_of_cursor_row() {
    const char keys[4] = {'T', 'D', static_cast<char>('0' + tableCursor.row - 12), '\0'};
    scr_push_keys(keys);
}

// Acts on one key; false when the user chose to quit.
bool dispatch(std::uint8_t scan) {
    switch (scan) {
    case SCAN_ESC: return !ask_quit();
    case SCAN_MINUS:
    case SCAN_KEYPAD_MINUS: change_value(false); break;
    case SCAN_EQUALS:
    case SCAN_KEYPAD_PLUS: change_value(true); break;
    case SCAN_R: record_take(); break;
    case SCAN_P:
    case SCAN_SPACE: play_song(); break;
    case SCAN_LEFT_BRACKET: push_repeated('-'); break;
    case SCAN_RIGHT_BRACKET: push_repeated('+'); break;
    case SCAN_F1: show_help(); break;
    case SCAN_F2: scr_push_keys("FS"); break;
    case SCAN_F3: scr_push_keys("FO"); break;
    case SCAN_HOME: tableCursor.column = COLUMN_NAME; break;
    case SCAN_END: tableCursor.column = COLUMN_LOOP; break;
    case SCAN_LEFT:
        if (tableCursor.column > COLUMN_NAME) --tableCursor.column;
        break;
    case SCAN_RIGHT:
        if (tableCursor.column < COLUMN_LOOP) ++tableCursor.column;
        break;
    case SCAN_UP:
        if (tableCursor.row > FIRST_TRACK_ROW) --tableCursor.row;
        break;
    case SCAN_DOWN:
        if (tableCursor.row < LAST_TRACK_ROW) ++tableCursor.row;
        break;
    case SCAN_PGUP: tableCursor.row = FIRST_TRACK_ROW; break;
    case SCAN_PGDN: tableCursor.row = LAST_TRACK_ROW; break;
    case SCAN_DEL: push_delete_of_cursor_row(); break;
    case SCAN_T: tracks_menu(); break;
    case SCAN_O: options_menu(); break;
    case SCAN_M: midi_menu(); break;
    // file_menu returns true for quit while dispatch returns false for it, hence the negation.
    case SCAN_F: return !file_menu();
    case SCAN_ENTER:
        if (tableCursor.column == COLUMN_NAME) {
            name_track(tableCursor.row - 12);
            draw_track_table();
        }
        break;
    case SCAN_E: edit_track_box(); break;
    default: break;
    }
    return true;
}

}  // namespace

// Track slots count from 1, so row 13 is slot 1. Each case keeps a value and its on flag in step,
// because the table shows the flag's state and not just the number. The Name column has nothing to
// step and returns without a redraw.
void change_value(bool up) {
    const int t = tableCursor.row - 12;
    switch (tableCursor.column) {
    case COLUMN_NAME: return;
    case COLUMN_STATUS:
        // Plus also sets hasData, while minus leaves it alone, so switching a track off does not
        // mark it as empty.
        if (up) {
            song.playOn[t] = 1;
            song.hasData[t] = 1;
        } else {
            song.playOn[t] = 0;
        }
        break;
    case COLUMN_CHAN:
        // Channels are stored from 0 and shown from 1, with -1 for none. Minus on a stored 0 gives
        // -1 and clears channelizeOn, so the cell shows "--"; plus from there gives 0, shown as 1.
        if (up) {
            if (song.channel[t] < 15) ++song.channel[t];
            song.channelizeOn[t] = 1;
        } else {
            if (song.channel[t] >= 0) --song.channel[t];
            song.channelizeOn[t] = song.channel[t] != -1;
        }
        break;
    case COLUMN_KEY:
        if (up) {
            if (song.transposeBy[t] < 60) ++song.transposeBy[t];
        } else {
            // The test is made before the step: -59 still goes down to -60 and -60 stays, so the
            // range is -60 to 60. At 0 the flag below goes off.
            if (song.transposeBy[t] >= -59) --song.transposeBy[t];
        }
        song.transposeOn[t] = song.transposeBy[t] != 0;
        break;
    case COLUMN_VEL:
        if (up) {
            if (song.velocityBy[t] < 96) ++song.velocityBy[t];
        } else {
            // Same pattern as the key column, with a range of -96 to 96.
            if (song.velocityBy[t] >= -95) --song.velocityBy[t];
        }
        song.velocityOn[t] = song.velocityBy[t] != 0;
        break;
    case COLUMN_LOOP: song.loopOn[t] = up ? 1 : 0; break;
    default: return;
    }
    draw_track_table();
}

bool ask_quit() {
    ScrSaved saved;
    scr_save(6, 9, 34, 11, &saved);
    scr_fill(6, 9, 34, 11, colours.menuFg, colours.menuBg);
    scr_frame(6, 9, 34, 11, FRAME_DOUBLE, 15, colours.menuBg);
    scr_write(8, 10, "Quit this program?  (Y/N)", colours.menuFg, colours.menuBg);
    scr_write_colours(29, 10, 1, colours.menuHighlight, colours.menuBg);
    scr_write_colours(31, 10, 1, colours.menuHighlight, colours.menuBg);
    scr_goto(31, 10);
    // Drops keys typed ahead or pushed, so that a leftover Y cannot answer the question. After
    // this, Y alone means yes and every other key means no.
    scr_flush_keys();
    const bool yes = scr_scan_code(scr_read_key()) == SCAN_Y;
    scr_restore(&saved);
    return yes;
}

void show_help() {
    clear_status_line();
    show_status("VANTOR Sequencer  1990-2026");
    ScrSaved saved;
    scr_save(5, 12, 76, 21, &saved);
    scr_fill(5, 12, 76, 21, colours.menuFg, colours.menuBg);
    scr_frame(5, 12, 76, 21, FRAME_DOUBLE, 15, colours.menuBg);
    scr_write(8, 14, "Press the first letter of each menu item to choose a command.",
              colours.menuFg, colours.menuBg);
    scr_write(8, 15, "Follow the directions given in the status window or pop-up menus.",
              colours.menuFg, colours.menuBg);
    scr_write(8, 17, "Use the plus or minus or bracket keys to change values.", colours.menuFg,
              colours.menuBg);
    scr_write(8, 19, "Press <Enter> in the Name column to name a track.", colours.menuFg,
              colours.menuBg);
    scr_goto(8, 14);
    // Any key closes the help and is used up here, not dispatched. The status text lies outside
    // the saved box and stays until show_play_hint clears the line.
    scr_read_key();
    scr_restore(&saved);
}

void main_loop() {
    draw_main_screen();
    announce_rescue_files();
    for (;;) {
        // A held message is seen with the fields it speaks of (a saved file's new name).
        draw_status_fields();
        // Must run before show_play_hint, which blanks the status line and would wipe the message
        // at once.
        wait_out_held_status();
        show_play_hint();
        draw_status_fields();
        scr_goto(TABLE_CURSOR_COLUMNS[tableCursor.column], tableCursor.row);
        const std::uint16_t key = scr_read_key();
        // Ctrl-C and Ctrl-Break ask the quit question too, rather than losing the song.
        const bool breakKey = key == KEY_CTRL_C || key == KEY_CTRL_BREAK;
        // Mapped to Esc so that dispatch needs no case of its own; the scan code of C has none
        // there and would be ignored.
        const std::uint8_t scan = breakKey ? std::uint8_t{SCAN_ESC} : scr_scan_code(key);
        if (!dispatch(scan)) return;
    }
}
