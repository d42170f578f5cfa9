/*
 * Runs the event editor as one loop: a pass draws the visible rows from the list, waits for a key
 * and applies it, and Esc turns the list back into the track's stream. While the editor is open
 * the song's own stream for that track is zeroed, so the global editor state holds the live data,
 * and openTrack tells editor_track_into which track that is. A store that fails keeps the loop
 * going; one that succeeds brings back the screen saved at the start. The Edit Track box is a
 * small loop of its own that leads into this one.
 */
#include "event_editor.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "api/console.h"
#include "colours.h"
#include "event_columns.h"
#include "kits/text_screen.h"
#include "main_screen.h"
#include "menu_boxes.h"
#include "menu_keys.h"
#include "range_dialog.h"
#include "song.h"

EditorState editor;

namespace {

constexpr unsigned EDIT_ERROR_PAUSE_MS = 2000;
constexpr int ERROR_ROW = 24;
constexpr int EDIT_ERROR_FULL = 4;
constexpr int EDIT_ERROR_TOO_LONG = 6;

// The track the editor has open (0 while it is closed), and its stream as the editor found it.
int openTrack = 0;
// Must be filled before load_track zeroes the song's stream. It is the fallback of
// editor_track_into when the list has outgrown the stream.
std::uint8_t openedStream[STREAM_SIZE];

// Column of each text of an event row.
constexpr int TIME_COLUMN = 4, CHAN_COLUMN = 25, EVENT_COLUMN = 30, PITCH_COLUMN = 47,
              VELOCITY_COLUMN = 60, DURATION_COLUMN = 71;

void normal_text(int column, int row, const char* text) {
    scr_write(column, row, text, colours.normalFg, colours.normalBg);
}

void lit(int column, int row, int count) {
    scr_write_colours(column, row, count, colours.highlight, colours.normalBg);
}

void draw_command_line() {
    normal_text(4, 1, "Channel  Transpose  Velocity  Duration  Quantize  Extract");
    // These are the columns of the six initials: the text starts at column 4, and "Channel" with
    // two blanks takes 9 cells, so "Transpose" starts at 13. A label that changes length moves
    // those after it.
    for (int column : {4, 13, 24, 34, 44, 54}) lit(column, 1, 1);
}

void draw_layout(int t, int measures) {
    // Row 1 still says "Please wait..."; row 24 may hold the load's edit error, which stays.
    scr_fill(1, 1, SCREEN_COLUMNS, 1, colours.normalFg, colours.normalBg);
    draw_command_line();
    scr_frame(1, 3, 80, 23, FRAME_DOUBLE, colours.frame, colours.normalBg);
    char text[48];
    std::snprintf(text, sizeof text, " EVENT EDIT:  TRACK %d ", t);
    normal_text(30, 3, text);
    std::snprintf(text, sizeof text, "Measures:%4d", measures);
    normal_text(9, 4, text);
    normal_text(2, 5,
                "  Meas  Beat  Clock  Chan   Event           Data(Pitch)  Data(Vel)  Duration");
    normal_text(4, 25, "F1-Help   <Esc>");
    lit(4, 25, 2);
    lit(15, 25, 3);
}

void draw_rows() {
    for (int k = 0; k < EVENT_ROWS; ++k) {
        const int index = editor.topRow + k;
        const int row = FIRST_EVENT_ROW + k;
        RowTexts texts;
        if (index > EVENT_LIST_SIZE) {
            // Past the list: blank like the zero rows after the end row.
            static EventList none;
            // Any row number in range would do here, as the list holds nothing but zero rows. It
            // is static because 2200 list rows and 4200 held rows are a heavy load for the stack.
            row_texts(none, EVENT_LIST_SIZE, texts);
        } else {
            row_texts(editor.list, index, texts);
        }
        normal_text(TIME_COLUMN, row, texts.time);
        normal_text(CHAN_COLUMN, row, texts.chan);
        normal_text(EVENT_COLUMN, row, texts.event);
        normal_text(PITCH_COLUMN, row, texts.pitch);
        normal_text(VELOCITY_COLUMN, row, texts.velocity);
        normal_text(DURATION_COLUMN, row, texts.duration);
    }
}

void show_help_box() {
    ScrSaved saved;
    scr_save(5, 7, 76, 20, &saved);
    scr_fill(5, 7, 76, 20, colours.menuFg, colours.menuBg);
    scr_frame(5, 7, 76, 20, FRAME_DOUBLE, 15, colours.menuBg);
    const auto line = [](int row, const char* text) {
        scr_write(8, row, text, colours.menuFg, colours.menuBg);
    };
    line(9, "Press the first letter of each menu item to choose a command.");
    line(10, "Follow the directions given in the pop-up menus.");
    line(12, "Use the plus or minus or bracket keys to change values.");
    line(14, "Use the Ins or Del keys to add or erase events.");
    line(15, "For each \"Note On\" there must be a matching \"Note Off\".");
    line(17, "There are 120 clocks (pulses) per quarter note. Set Quantize to");
    line(18, "60 clocks for an eighth note, 30 clocks for a sixteenth.");
    scr_goto(8, 9);
    scr_read_key();
    scr_restore(&saved);
}

// Turns one bracket key into several single steps: the keys are queued, and the loop in edit_track
// reads them one by one like typed ones. The buffer has room for 12 keys and the closing zero, so
// a count of 20 gives 12 steps and a count of 0 or less gives none.
void push_presses(char key, int count) {
    char keys[13] = {};
    for (int i = 0; i < count && i < 12; ++i) keys[i] = key;
    scr_push_keys(keys);
}

// Loads track t into the list. The track's stream is cleared: until Esc stores the list,
// the list (and the rows held after it) is the track.
void load_track(int t) {
    const LoadResult result =
        stream_to_list(editor.list, song.trackStream[t], song.beatsPerMeasure, song.beatUnit);
    for (std::uint8_t& b : song.trackStream[t]) b = 0;
    reset_editor_view(editor);
    // A full list does not stop the opening: the rows beyond it wait in the held rows and are
    // stored after the list.
    if (result == LOAD_FULL) show_edit_error(EDIT_ERROR_FULL, "Event Editor is full.");
}

// Writes the list back into track t. A list that needs more than the track's 8400 bytes is
// not stored: the editor stays open with the list as it is, so that events can be erased.
bool store_track(int t) {
    std::uint16_t measures = 0, length = 0;
    // The size is checked before the first byte is written, so after a refusal the song's stream
    // is still the zeros that load_track left, and the measure count and length are the old ones.
    if (!list_to_stream(editor.list, song.trackStream[t], measures, length)) {
        show_edit_error(EDIT_ERROR_TOO_LONG, "Track is too long. Erase some events.");
        return false;
    }
    song.measureCount[t] = measures;
    song.streamLength[t] = length;
    // Events typed into an empty track make it a track with data, which Play and Copy take.
    if (length > 2) song.hasData[t] = 1;
    return true;
}

// Puts the wait message over the command line while the track is stored. After a refusal the
// command line must be drawn again; after a success edit_track restores the whole screen.
bool leave(int t) {
    scr_fill(4, 1, SCREEN_COLUMNS, 1, colours.normalFg, colours.normalBg);
    normal_text(4, 1, "Please wait...");
    if (store_track(t)) return true;
    scr_fill(4, 1, SCREEN_COLUMNS, 1, colours.normalFg, colours.normalBg);
    draw_command_line();
    return false;
}

}  // namespace

void show_edit_error(int code, const char* text) {
    scr_bell();
    // The row is cleared first, or a short message would leave the tail of a longer one behind it.
    scr_fill(1, ERROR_ROW, SCREEN_COLUMNS, ERROR_ROW, colours.normalFg, colours.normalBg);
    char line[96];
    std::snprintf(line, sizeof line, "   Edit Error %d : %s ", code, text);
    normal_text(1, ERROR_ROW, line);
    scr_goto(1, ERROR_ROW);
    con_delay_ms(EDIT_ERROR_PAUSE_MS);
}

void editor_track_into(Song& copy) {
    const int t = openTrack;
    if (t == 0) return;
    std::uint16_t measures = 0, length = 0;
    if (list_to_stream(editor.list, copy.trackStream[t], measures, length)) {
        copy.measureCount[t] = measures;
        copy.streamLength[t] = length;
        // An empty list with no clocks before its data end gives two bytes, a timing byte and the
        // end mark, so a longer stream is taken as having data.
        if (length > 2) copy.hasData[t] = 1;
    } else {
        // The copy's measure count and length need no change: load_track clears the stream alone,
        // so they still describe the track as it was opened.
        std::memcpy(copy.trackStream[t], openedStream, STREAM_SIZE);
    }
}

void edit_track(int t) {
    static ScrSaved whole;  // too big for the stack of every caller
    scr_save(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, &whole);
    scr_fill(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, colours.normalFg, colours.normalBg);
    normal_text(4, 1, "Please wait...");
    const int measures = song.measureCount[t];
    std::memcpy(openedStream, song.trackStream[t], STREAM_SIZE);
    openTrack = t;
    load_track(t);
    draw_layout(t, measures);
    set_normal_colours();

    for (;;) {
        draw_rows();
        scr_goto(editor.cursorColumn, editor.cursorRow);
        const std::uint8_t scan = scr_scan_code(scr_read_key());
        if (move_editor_cursor(editor, scan)) continue;
        switch (scan) {
        case EDIT_ESC:
            if (leave(t)) {
                // The song holds the track again from here on, so editor_track_into must leave the
                // copy alone.
                openTrack = 0;
                scr_restore(&whole);
                return;
            }
            break;
        case EDIT_MINUS:
        case EDIT_KEYPAD_MINUS: change_field(editor, false); break;
        case EDIT_PLUS:
        case EDIT_KEYPAD_PLUS: change_field(editor, true); break;
        case EDIT_LEFT_BRACKET: push_presses('-', bracket_presses(editor)); break;
        case EDIT_RIGHT_BRACKET: push_presses('+', bracket_presses(editor)); break;
        case EDIT_C: range_command(RANGE_CHANNELIZE, editor.list, measures); break;
        case EDIT_T: range_command(RANGE_TRANSPOSE, editor.list, measures); break;
        case EDIT_V: range_command(RANGE_VELOCITY, editor.list, measures); break;
        case EDIT_D: range_command(RANGE_DURATION, editor.list, measures); break;
        case EDIT_Q: range_command(RANGE_QUANTIZE, editor.list, measures); break;
        case EDIT_E: extract_data_menu(editor.list); break;
        case EDIT_F1: show_help_box(); break;
        case EDIT_INS:
            if (!insert_event(editor)) show_edit_error(EDIT_ERROR_FULL, "Event Editor is full.");
            break;
        case EDIT_DEL:
            erase_event(editor);
            // A held Del erases one row a time: the repeats already queued go.
            scr_flush_keys();
            break;
        default: break;
        }
        set_normal_colours();
    }
}

void edit_track_box() {
    MenuBox box;
    open_menu_box(box, 35, 2, 57, 4, FRAME_SINGLE, colours.menuFg);
    scr_write(37, 3, "Edit Track: (1 - 4)", colours.menuFg, colours.menuBg);
    scr_write_colours(50, 3, 5, colours.menuHighlight, colours.menuBg);
    for (;;) {
        set_menu_colours();
        scr_goto(50, 3);
        const std::uint8_t scan = read_scan();
        if (const int t = track_digit(scan); t != 0) {
            edit_track(t);
            // edit_track has put the screen back with this box on it, so the box closes the same
            // way as after Esc.
            break;
        }
        if (scan == KEY_ESC || scan == KEY_Q) break;
        // Enter stands for track 1: the pushed key is read on the next pass like a typed digit.
        if (scan == KEY_ENTER) scr_push_keys("1");
        // The Q closes this box on the next pass, and the T stays queued for whatever reads keys
        // after it. Right does the same with an M.
        if (scan == KEY_LEFT) scr_push_keys("QT");
        if (scan == KEY_RIGHT) scr_push_keys("QM");
    }
    close_box(box);
    set_normal_colours();
    draw_track_table();
}
