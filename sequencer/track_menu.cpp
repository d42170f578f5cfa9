/*
 * Runs a pull-down loop on scan codes and passes each key to an action on the slots of the global
 * song. Copy, delete and zap ask their questions in a box of their own, change song only after a
 * final Y, then redraw the track table; any other answer falls through to close_box with nothing
 * changed. The viewer saves and restores the whole screen instead. Slot RECORD_SLOT can be a
 * source for a copy but is not offered as a destination. Naming a track is a separate entry that
 * the menu loop does not use.
 */
#include "track_menu.h"

#include <cstdio>
#include <cstring>

#include "colours.h"
#include "kits/text_screen.h"
#include "main_screen.h"
#include "menu_boxes.h"
#include "menu_keys.h"
#include "song.h"

namespace {

constexpr int MENU_LEFT = 30, MENU_TOP = 2, MENU_RIGHT = 46, MENU_BOTTOM = 7;
constexpr int ITEM_COLUMN = 32;
constexpr int FIRST_ITEM_ROW = 3, LAST_ITEM_ROW = 5;

// Kept between openings.
int tracksMenuRow = FIRST_ITEM_ROW;

// The rows are written out here and must agree with FIRST_ITEM_ROW, LAST_ITEM_ROW and the row
// tests under KEY_ENTER in tracks_menu.
void draw_tracks_menu() {
    write_menu_item(ITEM_COLUMN, 3, "Copy");
    write_menu_item(ITEM_COLUMN, 4, "Delete");
    write_menu_item(ITEM_COLUMN, 5, "Zap");
    scr_write(ITEM_COLUMN, 6, "View: (1 - 4)", colours.menuFg, colours.menuBg);
    // Recolours five cells from column 39, the "1 - 4" inside the brackets.
    scr_write_colours(ITEM_COLUMN + 7, 6, 5, colours.menuHighlight, colours.menuBg);
}

// Y at a confirmation: "YES" is echoed.
bool confirmed() {
    if (read_scan() != KEY_Y) return false;
    echo_answer("YES");
    return true;
}

// The record buffer's last take as a copy source: its length and measures are the record
// positions. After a song file was loaded the flag can be set while the buffer holds only
// the empty stream the load left; the positions then no longer point at its data end, and the
// empty stream is what gets copied.
void last_take(std::uint16_t& length, std::uint16_t& measures) {
    const int end = song.streamPos[RECORD_SLOT];
    // The range tests come first because they guard the read at end - 1.
    if (end >= 2 && end <= STREAM_SIZE && song.trackStream[RECORD_SLOT][end - 1] == MARK_DATA_END) {
        length = static_cast<std::uint16_t>(end);
        // measureNow is one ahead of the finished measures: at 5, the take has 4.
        measures = static_cast<std::uint16_t>(song.measureNow[RECORD_SLOT] - 1);
    } else {
        length = 2;
        measures = 0;
    }
}

}  // namespace

void copy_slot(int s, int d) {
    // Without this, memcpy would get the same block as source and destination, and the record slot
    // would rename itself.
    if (s == d) return;
    // Copies the full buffer whatever the stream's length; the length is set separately below.
    std::memcpy(song.trackStream[d], song.trackStream[s], STREAM_SIZE);
    if (s == RECORD_SLOT) {
        std::strcpy(song.trackName[d], "Recorder Track");
        song.playOn[d] = 1;
        song.loopOn[d] = 0;
        last_take(song.streamLength[d], song.measureCount[d]);
    } else {
        std::memcpy(song.trackName[d], song.trackName[s], sizeof song.trackName[d]);
        song.playOn[d] = song.playOn[s];
        song.loopOn[d] = song.loopOn[s];
        song.measureCount[d] = song.measureCount[s];
        song.streamLength[d] = song.streamLength[s];
    }
    // Set without looking at the source, so the caller checks hasData[s] first, as copy_track
    // does.
    song.hasData[d] = 1;
}

void copy_track() {
    MenuBox box;
    open_menu_box(box, 32, 4, 59, 8, FRAME_SINGLE, colours.menuFg);
    write_prompt(35, 5, "COPY Track (0 - 4)? ", "0 - 4");
    const std::uint8_t sourceKey = read_scan();
    int source = -1;
    // Key 0 needs its own test, since track_digit gives 0 for a key that is no track. An empty
    // source leaves source at -1 and the box closes.
    if (sourceKey == KEY_0 && song.hasData[RECORD_SLOT]) {
        source = RECORD_SLOT;
        echo_answer("REC");
    } else if (const int t = track_digit(sourceKey); t != 0 && song.hasData[t]) {
        source = t;
        const char digit[2] = {static_cast<char>('0' + t), '\0'};
        echo_answer(digit);
    }
    if (source >= 0) {
        write_prompt(35, 6, "  TO Track (1 - 4)? ", "1 - 4");
        const int destination = track_digit(read_scan());
        if (destination != 0) {
            const char digit[2] = {static_cast<char>('0' + destination), '\0'};
            echo_answer(digit);
            // Both texts are 21 characters long, so the answer lands in the same column. Choosing
            // the source as destination still asks, but copy_slot then does nothing.
            write_prompt(34, 7,
                         song.hasData[destination] ? "REPLACE Track (Y/N)? "
                                                   : " Are you sure (Y/N)? ",
                         "Y/N", true);
            if (confirmed()) {
                copy_slot(source, destination);
                draw_track_table();
            }
        }
    }
    close_box(box);
}

void delete_track() {
    MenuBox box;
    open_menu_box(box, 32, 5, 58, 8, FRAME_SINGLE, colours.menuFg);
    write_prompt(34, 6, "DELETE Track (1 - 4)? ", "1 - 4");
    // Slot 0 cannot be chosen here, because 0 from track_digit means no track; only zap_tracks
    // clears it.
    if (const int t = track_digit(read_scan()); t != 0) {
        const char digit[2] = {static_cast<char>('0' + t), '\0'};
        echo_answer(digit);
        write_prompt(34, 7, "Are you sure (Y/N)? ", "Y/N", true);
        if (confirmed()) {
            clear_slot(t);
            draw_track_table();
        }
    }
    close_box(box);
}

void zap_tracks() {
    MenuBox box;
    open_menu_box(box, 32, 6, 74, 9, FRAME_SINGLE, 15);
    write_prompt(34, 7, "ZAP -- DELETE -- ALL TRACKS?  (Y/N) ", "Y/N", true);
    if (confirmed()) {
        write_prompt(34, 8, "Are you sure (Y/N)? ", "Y/N", true);
        if (confirmed()) {
            // Starts at 0, so the record buffer is emptied along with the tracks. Two Y answers
            // are needed to get here.
            for (int t = 0; t < SLOT_COUNT; ++t) clear_slot(t);
            draw_track_table();
        }
    }
    close_box(box);
}

void view_track(int t) {
    static ScrSaved whole;  // a whole screen is too big to keep on the stack of every caller
    // Must come before the fill, which wipes the menu and the table that scr_restore brings back
    // at the end.
    scr_save(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, &whole);
    set_normal_colours();
    scr_fill(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, colours.normalFg, colours.normalBg);
    scr_goto(1, 1);
    char text[64];
    std::snprintf(text, sizeof text, "Data Recorded on Track %d:\n\n", t);
    scr_write_at_cursor(text);
    // Keeps the loop inside the stream buffer. A length of 0 prints no numbers, and the Bytes line
    // below still shows the stored length, not this limited one.
    const int length = song.streamLength[t] > STREAM_SIZE ? STREAM_SIZE : song.streamLength[t];
    for (int i = 1; i <= length; ++i) {
        std::snprintf(text, sizeof text, " %3d", song.trackStream[t][i - 1]);
        scr_write_at_cursor(text);
    }
    // With five-digit numbers this comes to 53 characters, which fits text with its end mark.
    std::snprintf(text, sizeof text, "\n\nMeasures : %5d\n   Bytes : %5d\n\nPress any key...",
                  song.measureCount[t], song.streamLength[t]);
    scr_write_at_cursor(text);
    scr_read_key();
    // The menu loop is what called this, so its colours are put back before the screen is.
    set_menu_colours();
    scr_restore(&whole);
}

void name_track(int t) {
    MenuBox box;
    // The box surrounds the name's own row: for track 1 it spans rows 12 to 14 with the input on
    // row 13.
    open_normal_box(box, 6, t + 11, 29, t + 13);
    scr_goto(8, t + 12);
    // One byte longer than the name and zeroed, so the text is ended even when all TRACK_NAME_SIZE
    // characters are used.
    char name[TRACK_NAME_SIZE + 1] = {};
    std::memcpy(name, song.trackName[t], TRACK_NAME_SIZE);
    // The stored name changes only when the input is accepted. The end mark is copied too, so
    // trackName[t] needs TRACK_NAME_SIZE + 1 bytes.
    if (scr_line_input(name, TRACK_NAME_SIZE)) std::memcpy(song.trackName[t], name, sizeof name);
    close_box(box);
}

void tracks_menu() {
    MenuBox box;
    open_menu_box(box, MENU_LEFT, MENU_TOP, MENU_RIGHT, MENU_BOTTOM, FRAME_SINGLE, colours.menuFg);
    draw_tracks_menu();
    for (;;) {
        // Repeated on every pass because the actions may leave other colours or another cursor
        // position behind.
        set_menu_colours();
        scr_goto(ITEM_COLUMN, tracksMenuRow);
        const std::uint8_t scan = read_scan();
        if (scan == KEY_ESC || scan == KEY_Q) break;
        if (move_menu_cursor(scan, tracksMenuRow, FIRST_ITEM_ROW, LAST_ITEM_ROW)) continue;
        switch (scan) {
        case KEY_C: copy_track(); break;
        case KEY_D: delete_track(); break;
        case KEY_Z: zap_tracks(); break;
        case KEY_ENTER:
            // Enter pushes the letter of the current row, so the next read_scan takes the same
            // path as typing it: row 4 pushes D and reaches delete_track.
            scr_push_keys(tracksMenuRow == 3 ? "C" : tracksMenuRow == 4 ? "D" : "Z");
            break;
        // Q closes this menu on the next pass; the F after it stays queued for whoever reads keys
        // next. Right does the same with E.
        case KEY_LEFT: scr_push_keys("QF"); break;
        case KEY_RIGHT: scr_push_keys("QE"); break;
        default:
            if (const int t = track_digit(scan); t != 0) view_track(t);
            break;
        }
    }
    close_box(box);
    set_normal_colours();
}
