/*
 * Draws the main screen from the song, engine and colour state. draw_main_screen paints the fixed
 * parts once and then calls draw_track_table and draw_status_fields, which can be called again
 * alone whenever their data changes. Those two overwrite their cells without clearing the screen,
 * so their texts are padded or blanked first to cover what stood there. The status line is
 * separate: callers write to it freely, and hold_status_line sets a flag that wait_out_held_status
 * uses up on the main loop's next pass.
 */
#include "main_screen.h"

#include <cstdio>

#include "api/console.h"
#include "colours.h"
#include "kits/text_screen.h"
#include "play_track.h"
#include "song.h"

TableCursor tableCursor;

namespace {

constexpr unsigned STATUS_HOLD_MS = 2000;
constexpr unsigned KEY_LOOK_MS = 20;  // how often a held message looks for a key
bool statusHeld = false;

constexpr int MENU_ROW = 1;
constexpr int KEY_ROW = 25;
constexpr int FRAME_TOP = 3;
constexpr int FRAME_BOTTOM = 24;
constexpr int SEPARATOR_ROWS[] = {9, 11, 22};

void normal_text(int column, int row, const char* text) {
    scr_write(column, row, text, colours.normalFg, colours.normalBg);
}

// A word in menu colours with its first `letters` characters highlighted.
void menu_word(int column, int row, const char* text, int letters) {
    scr_write(column, row, text, colours.menuFg, colours.menuBg);
    scr_write_colours(column, row, letters, colours.menuHighlight, colours.menuBg);
}

void draw_frame() {
    scr_frame(1, FRAME_TOP, 80, FRAME_BOTTOM, FRAME_DOUBLE, colours.frame, colours.normalBg);
    // One cell per screen column plus the terminator. The two end cells get characters of their
    // own because they fall on the frame's sides, columns 1 and 80.
    char line[81] = {};
    for (int i = 0; i < 80; ++i) line[i] = '\xCD';
    line[0] = '\xCC';
    line[79] = '\xB9';
    for (int row : SEPARATOR_ROWS) scr_write(1, row, line, colours.frame, colours.normalBg);
}

// "+" for a positive value, "-" otherwise, then the magnitude in 2 digits.
void format_offset(char* out, std::size_t size, bool on, int value) {
    // Both forms are three characters wide, so a new value covers the old one: 12 gives "+12", -5
    // gives "- 5" and an offset that is off gives " --".
    if (!on) {
        std::snprintf(out, size, " --");
        return;
    }
    std::snprintf(out, size, "%c%2d", value > 0 ? '+' : '-', value < 0 ? -value : value);
}

}  // namespace

void draw_main_screen() {
    // The fill wipes everything, so it has to come before the menu bar, frame and labels; the live
    // fields go in last.
    scr_fill(1, 1, 80, 25, colours.normalFg, colours.normalBg);
    scr_fill(1, MENU_ROW, 80, MENU_ROW, colours.menuFg, colours.menuBg);
    menu_word(6, MENU_ROW, "File", 1);
    menu_word(14, MENU_ROW, "Record", 1);
    menu_word(24, MENU_ROW, "Play", 1);
    menu_word(32, MENU_ROW, "Tracks", 1);
    menu_word(42, MENU_ROW, "Events", 1);
    menu_word(52, MENU_ROW, "Midi", 1);
    menu_word(60, MENU_ROW, "Options", 1);

    draw_frame();
    normal_text(5, 5, "File:");
    normal_text(46, 5, "MODE:");
    normal_text(23, 7, "MEASURE:");
    normal_text(45, 7, "TEMPO:");
    normal_text(67, 7, "TIME:");
    normal_text(3, 10,
                "TRACKS       Name          Status   Chan   Key   Vel   Loop   Meas   Bytes");

    scr_fill(1, KEY_ROW, 80, KEY_ROW, colours.menuFg, colours.menuBg);
    menu_word(5, KEY_ROW, "F1-Help", 2);
    menu_word(15, KEY_ROW, "F2-Save", 2);
    menu_word(25, KEY_ROW, "F3-Open", 2);
    scr_write(35, KEY_ROW, "<Esc>", colours.menuFg, colours.menuBg);
    // The angle brackets stay in the plain menu colour: the text starts at column 35, and the
    // three letters lit begin at 36.
    scr_write_colours(36, KEY_ROW, 3, colours.menuHighlight, colours.menuBg);

    draw_track_table();
    draw_status_fields();
}

// "PLAY" is padded to the six characters of "RECORD" so that no letters of the longer word remain.
void draw_mode_field() { normal_text(52, 5, engine.recordMode ? "RECORD" : "PLAY  "); }

void draw_measure_field() {
    // A take shows its own measure; playback the measure being heard, whichever tracks play.
    draw_measure_number(engine.recordMode ? song.measureNow[RECORD_SLOT] : heard_measure());
}

// Only the formatting is skipped for an unchanged measure. The text is still written on every
// call, so the field reappears after the screen has been cleared.
void draw_measure_number(int measure) {
    // The play and record loops draw the field on every pass; the text is made again only when
    // the measure changes (formatting it was most of what a pass cost the host).
    static char text[16] = "";
    static int formatted = -1;
    if (measure != formatted) {
        std::snprintf(text, sizeof text, "%4d", measure);
        formatted = measure;
    }
    normal_text(32, 7, text);
}

void draw_status_fields() {
    char text[32];
    // Pads and cuts the name to exactly 20 characters, so a short name covers a longer one and a
    // long one cannot run on toward the MODE label.
    std::snprintf(text, sizeof text, "%-20.20s", song.songFileName);
    normal_text(11, 5, text);
    draw_mode_field();
    draw_measure_field();
    std::snprintf(text, sizeof text, "%3d", song.tempo);
    normal_text(52, 7, text);
    std::snprintf(text, sizeof text, "%2d/%1d", song.beatsPerMeasure, song.beatUnit);
    normal_text(73, 7, text);
}

void draw_track_table() {
    char text[32];
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        const int row = 12 + t;
        std::snprintf(text, sizeof text, "%d", t);
        normal_text(5, row, text);
        // Names are written without padding, so the 20 cells are blanked first; otherwise the tail
        // of a longer old name would stay.
        normal_text(8, row, "                    ");
        normal_text(8, row, song.trackName[t]);
        normal_text(34, row, song.playOn[t] ? "ON" : "--");
        // The stored channel counts from 0, so 9 is shown as 10.
        if (song.channelizeOn[t])
            std::snprintf(text, sizeof text, "%2d", song.channel[t] + 1);
        else
            std::snprintf(text, sizeof text, "--");
        normal_text(41, row, text);
        format_offset(text, sizeof text, song.transposeOn[t], song.transposeBy[t]);
        normal_text(46, row, text);
        format_offset(text, sizeof text, song.velocityOn[t], song.velocityBy[t]);
        normal_text(52, row, text);
        normal_text(60, row, song.loopOn[t] ? "ON" : "--");
        if (song.measureCount[t] != 0)
            std::snprintf(text, sizeof text, "%4d", song.measureCount[t]);
        else
            std::snprintf(text, sizeof text, "  --");
        normal_text(65, row, text);
        // A stream of two bytes or fewer is shown as no data.
        if (song.streamLength[t] > 2)
            std::snprintf(text, sizeof text, "%5d", song.streamLength[t]);
        else
            std::snprintf(text, sizeof text, "   --");
        normal_text(72, row, text);
    }
}

void clear_status_line() {
    // Stops short of columns 1 and 80, which leaves the frame's sides standing.
    scr_fill(STATUS_FIRST_COLUMN, STATUS_ROW, STATUS_LAST_COLUMN, STATUS_ROW, colours.normalFg,
             colours.normalBg);
}

void show_status(const char* text) { show_status_at(STATUS_FIRST_COLUMN, text); }

void show_status_at(int column, const char* text) { normal_text(column, STATUS_ROW, text); }

void highlight_status(int column, int count) {
    scr_write_colours(column, STATUS_ROW, count, colours.highlight, colours.normalBg);
}

void hold_status_line() { statusHeld = true; }

void wait_out_held_status() {
    if (!statusHeld) return;
    // Cleared before the wait, so a message is held for one pass only.
    statusHeld = false;
    // At most 2000 / 20 = 100 looks. The waiting key is not read here, so it still reaches the
    // main loop and acts as usual; a key already waiting ends the hold at once.
    for (unsigned waited = 0; waited < STATUS_HOLD_MS && !scr_key_waiting(); waited += KEY_LOOK_MS)
        con_delay_ms(KEY_LOOK_MS);
}
