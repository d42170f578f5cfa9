/*
 * Runs the two pull-down menus that change the song's playing settings. Each is a loop that
 * redraws the values from the song, puts the cursor on the remembered row, reads one key and acts
 * on it until Esc or Q. A change is stored in the song first and then sent to the card, because
 * the sending routines read the song; the metronome mode is only stored. Enter and the left and
 * right arrows do no work themselves but push letter keys, which are then read like typed ones.
 */
#include "options_menu.h"

#include <cstdio>

#include "colours.h"
#include "kits/text_screen.h"
#include "menu_boxes.h"
#include "menu_keys.h"
#include "mpu_driver.h"
#include "song.h"

namespace {

constexpr int OPTIONS_ITEM_COLUMN = 59, OPTIONS_VALUE_COLUMN = 70;
constexpr int MIDI_ITEM_COLUMN = 52, MIDI_VALUE_COLUMN = 63;

// Kept between openings.
int optionsMenuRow = 3;
// These are screen rows, not item numbers: the first item of both menus is on row 3.
int midiMenuRow = 3;

void draw_options_values() {
    char text[16];
    scr_write(OPTIONS_VALUE_COLUMN, 3, metronome_mode_text(), colours.menuFg, colours.menuBg);
    // Padded to three digits: a shorter tempo written over a longer one must not leave the
    // old last digit behind ("8 0" after 100).
    std::snprintf(text, sizeof text, "%-3d ", song.tempo);
    scr_write(OPTIONS_VALUE_COLUMN, 4, text, colours.menuFg, colours.menuBg);
    // The closing space wipes the last character when the text gets one shorter: "4/4 " covers all
    // of "16/4".
    std::snprintf(text, sizeof text, "%d/%d ", song.beatsPerMeasure, song.beatUnit);
    scr_write(OPTIONS_VALUE_COLUMN, 5, text, colours.menuFg, colours.menuBg);
}

// Both texts are three characters wide, so either one fully covers the other on the screen.
const char* on_off(std::uint8_t flag) { return flag ? "On " : "Off"; }

void draw_midi_values() {
    scr_write(MIDI_VALUE_COLUMN, 3, on_off(song.thruOn), colours.menuFg, colours.menuBg);
    scr_write(MIDI_VALUE_COLUMN, 4, on_off(song.bendersOn), colours.menuFg, colours.menuBg);
    scr_write(MIDI_VALUE_COLUMN, 5, on_off(song.realTimeOn), colours.menuFg, colours.menuBg);
    scr_write(MIDI_VALUE_COLUMN, 6, song.midiSync ? "Midi" : "Int ", colours.menuFg,
              colours.menuBg);
}

// A line input at the cursor, empty at first; false when it was left with Esc or is empty.
bool read_entry(char* text, int maxLength) {
    // The buffer must have room for maxLength characters and the closing zero.
    text[0] = '\0';
    return scr_line_input(text, maxLength) && text[0] != '\0';
}

}  // namespace

// Two flags hold three modes: record 0 is off, record 1 with play 0 is record only, and both 1 is
// record and play. The texts are padded to equal width so that a new mode covers the old one.
const char* metronome_mode_text() {
    if (!song.metronomeRecord) return "OFF     ";
    return song.metronomePlay ? "Rec/Play" : "Record  ";
}

void cycle_metronome() {
    // Nothing goes to the card: the record and play loops switch the metronome from these.
    if (song.metronomeRecord && song.metronomePlay) {
        song.metronomeRecord = 0;
        song.metronomePlay = 0;
    } else if (song.metronomeRecord) {
        song.metronomePlay = 1;
    } else {
        song.metronomeRecord = 1;
    }
}

// Takes digits only, so a sign or a space fails, while leading zeros pass: "008" gives 8. On
// failure *value is left untouched. With a high of 240, "300" goes 3, 30, 300 and fails at the
// last digit.
bool parse_whole_number(const char* text, int low, int high, int* value) {
    if (text[0] == '\0') return false;
    int number = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        number = number * 10 + (*c - '0');
        if (number > high) return false;  // the fields are short, but keep the sum bounded
    }
    // The low limit can be tested only after the last digit: with a low of 8, "10" passes through
    // 1 on its way.
    if (number < low) return false;
    *value = number;
    return true;
}

// Esc and an empty entry close the box silently and keep the old tempo; only a bad number sounds
// the bell.
void enter_tempo() {
    MenuBox box;
    open_menu_box(box, 40, 5, 77, 7, FRAME_SINGLE, colours.menuFg);
    write_prompt(42, 6, "Enter New Tempo  (8 - 240) __? ", "8 - 240");
    char entry[4];
    if (read_entry(entry, 3)) {
        int tempo = 0;
        if (parse_whole_number(entry, 8, 240, &tempo)) {
            // The limit of 240 keeps the value within the one byte that the song stores and the
            // card is sent.
            song.tempo = static_cast<std::uint8_t>(tempo);
            send_tempo();
        } else {
            scr_bell();
        }
    }
    close_box(box);
}

// Asks for two values in turn but stores neither until both are accepted, so leaving at the second
// prompt keeps the old signature whole.
void enter_signature() {
    MenuBox box;
    open_menu_box(box, 33, 6, 77, 9, FRAME_SINGLE, colours.menuFg);
    write_prompt(35, 7, "Enter beats per measure  (1 - 16) __? ", "1 - 16");
    char entry[3];
    int beats = 0;
    if (read_entry(entry, 2)) {
        if (!parse_whole_number(entry, 1, 16, &beats)) {
            scr_bell();
        } else {
            set_menu_colours();
            write_prompt(43, 8, "Value of a beat   (2,4,8) __? ", "2,4,8");
            int unit = 0;
            if (read_entry(entry, 1)) {
                // The range alone would let 3, 5, 6 and 7 through, hence the list of allowed
                // units.
                if (parse_whole_number(entry, 2, 8, &unit) &&
                    (unit == 2 || unit == 4 || unit == 8)) {
                    // Both fields must be set before send_signature, which divides 96 by the beat
                    // unit; 2, 4 and 8 divide it exactly, giving 48, 24 and 12.
                    song.beatsPerMeasure = static_cast<std::uint8_t>(beats);
                    song.beatUnit = static_cast<std::uint8_t>(unit);
                    send_signature();
                } else {
                    scr_bell();
                }
            }
        }
    }
    close_box(box);
}

void options_menu() {
    MenuBox box;
    open_menu_box(box, 57, 2, 79, 6, FRAME_SINGLE, colours.menuFg);
    write_menu_item(OPTIONS_ITEM_COLUMN, 3, "Metronome");
    write_menu_item(OPTIONS_ITEM_COLUMN, 4, "Tempo");
    write_menu_item(OPTIONS_ITEM_COLUMN, 5, "Signature");
    for (;;) {
        draw_options_values();
        set_menu_colours();
        scr_goto(OPTIONS_ITEM_COLUMN, optionsMenuRow);
        const std::uint8_t scan = read_scan();
        if (scan == KEY_ESC || scan == KEY_Q) break;
        if (move_menu_cursor(scan, optionsMenuRow, 3, 5)) continue;
        switch (scan) {
        case KEY_M: cycle_metronome(); break;
        case KEY_T: enter_tempo(); break;
        case KEY_S: enter_signature(); break;
        case KEY_ENTER:
            // The pushed letter is read on the next turn of the loop, so Enter and the letter key
            // share one case.
            scr_push_keys(optionsMenuRow == 3 ? "M" : optionsMenuRow == 4 ? "T" : "S");
            break;
        // The order matters: Q ends this loop, and the second letter stays in the keyboard queue
        // for whoever reads keys next. Were M read here, it would change the metronome.
        case KEY_LEFT: scr_push_keys("QM"); break;
        case KEY_RIGHT: scr_push_keys("QF"); break;
        default: break;
        }
    }
    close_box(box);
    set_normal_colours();
}

// Works like options_menu, but its four settings are plain switches that need no entry box.
void midi_menu() {
    MenuBox box;
    open_menu_box(box, 50, 2, 68, 7, FRAME_SINGLE, colours.menuFg);
    write_menu_item(MIDI_ITEM_COLUMN, 3, "Thru");
    write_menu_item(MIDI_ITEM_COLUMN, 4, "Benders");
    write_menu_item(MIDI_ITEM_COLUMN, 5, "Real Time");
    write_menu_item(MIDI_ITEM_COLUMN, 6, "Sync");
    for (;;) {
        draw_midi_values();
        set_menu_colours();
        scr_goto(MIDI_ITEM_COLUMN, midiMenuRow);
        const std::uint8_t scan = read_scan();
        if (scan == KEY_ESC || scan == KEY_Q) break;
        if (move_menu_cursor(scan, midiMenuRow, 3, 6)) continue;
        switch (scan) {
        case KEY_T:
            // The ! leaves exactly 0 or 1, which apply_card_settings relies on when it compares
            // these flags with 0 and 1.
            song.thruOn = !song.thruOn;
            send_command(song.thruOn ? CMD_THRU_ON : CMD_THRU_OFF);
            break;
        case KEY_B:
            song.bendersOn = !song.bendersOn;
            send_command(song.bendersOn ? CMD_BENDER_ON : CMD_BENDER_OFF);
            break;
        case KEY_R:
            // Must be flipped before apply_card_settings runs: that routine tests this flag and
            // would otherwise send the no-real-time command again after its reset.
            song.realTimeOn = !song.realTimeOn;
            // The card leaves its no-real-time state only through a reset, and a reset loses
            // every other setting, so switching on sends them all again.
            if (song.realTimeOn)
                apply_card_settings();
            else
                send_command(CMD_NO_REAL_TIME);
            break;
        case KEY_S:
            song.midiSync = !song.midiSync;
            // Playback also reads this flag, to choose between starting the card itself and
            // waiting on the external clock.
            send_command(song.midiSync ? CMD_MIDI_CLOCK : CMD_INTERNAL_CLOCK);
            break;
        case KEY_ENTER:
            // These letters must stay in step with the rows the items are written on and with the
            // cases above.
            scr_push_keys(midiMenuRow == 3   ? "T"
                          : midiMenuRow == 4 ? "B"
                          : midiMenuRow == 5 ? "R"
                                             : "S");
            break;
        case KEY_LEFT: scr_push_keys("QE"); break;
        case KEY_RIGHT: scr_push_keys("QO"); break;
        default: break;
        }
    }
    close_box(box);
    set_normal_colours();
}
