/*
 * Lets the user change the tempo map's settings one dialog at a time and puts in the default map.
 * Each form starts from the current values, edits them as text in local buffers and, only when
 * accepted, writes them back through the map's setters and redraws the parts that show them. The
 * pick lists work the same way with a preselected line, and a negative choice leaves the map
 * alone. The map image must exist before any of these run, which the first call of clear_map sees
 * to.
 */
#include "map_dialogs.h"

#include <cstdio>

#include "colours.h"
#include "frame.h"
#include "kits/window_kit.h"
#include "map_windows.h"
#include "message_boxes.h"
#include "sync_link.h"
#include "tempo_map.h"

namespace {

// A form dialog's window: single-line border in the dialog colours with a shadow, the prompt
// at (1, 2).
WkWindow open_dialog(int top, int left, int bottom, int right, const char* prompt) {
    // A negative handle means the window did not open; it goes back to the caller, which then
    // leaves without touching the map.
    const WkWindow w = wk_open(top, left, bottom, right, WK_BORDER_SINGLE, dialogAttr, dialogAttr);
    if (w < 0) return w;
    wk_shadow(w, DIALOG_SHADOW_ATTR);
    wk_printf_at(1, 2, "\033A%c%s", labelAttr, prompt);
    return w;
}

// Reads the fields and closes the window; true when they were accepted.
bool read_dialog(WkWindow w, WkField* fields, int count) {
    // The window closes whether or not the form was accepted. The results survive that, as they
    // lie in the caller's fields and text buffers.
    const bool accepted = wk_form(fields, count, labelAttr, valueAttr) == WK_OK;
    wk_close(w);
    return accepted;
}

// The field keeps a pointer to text, so the buffer must hold at least three bytes and outlive the
// form. The remainder keeps the number to two digits: 130 would show as 30.
WkField two_digits(int column, char* text, unsigned value, int maximum,
                   bool (*check)(int) = nullptr) {
    std::snprintf(text, 3, "%02u", value % 100);
    return WkField{1, column, "##", text, false, true, 0, maximum, check};
}

// Frames must be below the frame rate of the map's format.
bool frames_fit(int frames) {
    // The form's own limit is 29 for every format, so this check is what refuses 24 to 29 in
    // format 0 and 25 to 29 in format 1.
    switch (frame_format()) {
    case 0: return frames < 24;
    case 1: return frames < 25;
    case 2:
    case 3: return frames < 30;
    default: show_error("BOGUS Frame format!"); return true;
    }
}

bool denominator_fits(int value) { return value == 2 || value == 4 || value == 8 || value == 16; }

const char* const STOP_TEXTS[] = {STOP_CONTINUE_TEXT, STOP_STOP_TEXT};

WkPickStyle pick_style() {
    WkPickStyle style;
    style.borderType = WK_BORDER_DOUBLE;
    style.borderAttr = menuBorderAttr;
    style.itemAttr = dialogAttr;
    style.selectAttr = highlightAttr;
    style.shadowAttr = DIALOG_SHADOW_ATTR;
    return style;
}

}  // namespace

void enter_time_sig() {
    const WkWindow w = open_dialog(9, 22, 13, 58, "Enter Time Sig:   /  ");
    if (w < 0) return;
    char top[3], bottom[3];
    std::snprintf(top, sizeof top, "%2u", numerator());
    std::snprintf(bottom, sizeof bottom, "%s", DENOMINATOR_TEXTS[denominator_code() & 3]);
    // The numerator stops at 63 because it has to fit the six bits below the denominator code.
    WkField fields[2] = {{1, 18, "##", top, false, true, 2, 63},
                         {1, 21, "##", bottom, false, true, 2, 16, denominator_fits}};
    if (!read_dialog(w, fields, 2)) return;
    unsigned code = 0;
    switch (fields[1].value) {
    case 2: code = 0; break;
    case 4: code = 1; break;
    case 8: code = 2; break;
    case 16: code = 3; break;
    default: show_error("Bad bottom for time sig"); break;
    }
    // The numerator fills bits 0 to 5 and the denominator code bits 6 and 7. For 6/8 that is 6 | 2
    // << 6, or 0x86.
    time_sig(static_cast<unsigned>(fields[0].value) | code << 6);
    redraw_screen(SHOW_TIME_SIG | SHOW_ENTRIES);
}

void enter_start_time() {
    const WkWindow w = open_dialog(9, 20, 13, 60, "Enter Start Time: [  :  :  :  :  ]");
    if (w < 0) return;
    char h[3], m[3], s[3], f[3], b[3];
    WkField fields[5] = {
        two_digits(21, h, start_hours(), 23), two_digits(24, m, start_minutes(), 59),
        two_digits(27, s, start_seconds(), 59), two_digits(30, f, start_frames(), 29, frames_fit),
        two_digits(33, b, start_bits(), 79)};
    if (!read_dialog(w, fields, 5)) return;
    start_hours(static_cast<unsigned>(fields[0].value));
    start_minutes(static_cast<unsigned>(fields[1].value));
    start_seconds(static_cast<unsigned>(fields[2].value));
    start_frames(static_cast<unsigned>(fields[3].value));
    start_bits(static_cast<unsigned>(fields[4].value));
    redraw_screen(SHOW_START_TIME);
}

void enter_offset() {
    const WkWindow w = open_dialog(9, 20, 13, 60, "Enter OffsetTime: [  :  :  :  ]");
    if (w < 0) return;
    char h[3], m[3], s[3], f[3];
    WkField fields[4] = {two_digits(21, h, offset_hours(), 23),
                         two_digits(24, m, offset_minutes(), 59),
                         two_digits(27, s, offset_seconds(), 59),
                         two_digits(30, f, offset_frames(), 29, frames_fit)};
    if (!read_dialog(w, fields, 4)) return;
    offset_hours(static_cast<unsigned>(fields[0].value));
    offset_minutes(static_cast<unsigned>(fields[1].value));
    offset_seconds(static_cast<unsigned>(fields[2].value));
    offset_frames(static_cast<unsigned>(fields[3].value));
    redraw_screen(SHOW_OFFSET);
}

void enter_user_bits() {
    const WkWindow w = open_dialog(9, 20, 13, 60, "Enter UserBits [        ]");
    if (w < 0) return;
    char digits[8][2];
    WkField fields[8];
    for (int k = 0; k < 8; ++k) {
        // Column 18 holds digit 7, column 25 digit 0.
        std::snprintf(digits[k], sizeof digits[k], "%u", user_digit(static_cast<unsigned>(7 - k)));
        fields[k] = WkField{1, 18 + k, "#", digits[k]};
    }
    if (!read_dialog(w, fields, 8)) return;
    for (int k = 0; k < 8; ++k) {
        const char c = digits[k][0];
        // The digits come from the text buffers, not from the fields' values, and a position left
        // without a digit counts as 0.
        user_digit(static_cast<unsigned>(7 - k), c >= '0' && c <= '9' ? unsigned(c - '0') : 0u);
    }
    redraw_screen(SHOW_USER_BITS);
    (void)send_message_for_item(ITEM_USER_BITS);
}

void choose_frame_format() {
    show_warning("Make sure CHRONEX switches agree with your setting");
    const WkPickStyle style = pick_style();
    const int chosen =
        wk_pick(9, 40, 14, 0, FRAME_FORMAT_TEXTS, 4, static_cast<int>(frame_format() & 3), &style);
    if (chosen < 0) return;
    frame_format(static_cast<unsigned>(chosen));
    redraw_screen(SHOW_FRAME_FORMAT);
}

void choose_start_type() {
    const WkPickStyle style = pick_style();
    // A stored type outside the three texts preselects the first line, since it has no line of its
    // own.
    const unsigned current = start_type();
    const int chosen =
        wk_pick(9, 20, 13, 0, START_TYPE_TEXTS, 3, current < 3 ? int(current) : 0, &style);
    if (chosen < 0) return;
    start_type(static_cast<unsigned>(chosen));
    redraw_screen(SHOW_START_TYPE);
}

void choose_stop_type() {
    // An unknown stop value is reported, but the list still opens on its first line, so that a
    // valid value can replace it.
    const unsigned stop = stop_value();
    int preselected = 0;
    if (stop == STOP_STOP)
        preselected = 1;
    else if (stop != STOP_CONTINUE)
        show_error("Bogus END BYTE in map");
    const WkPickStyle style = pick_style();
    const int chosen = wk_pick(9, 20, 12, 0, STOP_TEXTS, 2, preselected, &style);
    if (chosen < 0) return;  // Esc keeps the stop value
    if (chosen == 0)
        stop_value(STOP_CONTINUE);
    else if (chosen == 1)
        stop_value(STOP_STOP);
    else
        show_error("Programmer error in editor!");
    redraw_screen(SHOW_STOP_TYPE | SHOW_ENTRIES);
}

void clear_map() {
    static bool allocated = false;
    // The first call comes before the map windows are open, so it neither asks nor redraws. The
    // flag is set only after the allocation worked, because fatal_exit does not return.
    if (!allocated) {
        if (!allocate_map_image()) fatal_exit("Insufficient memory");
        allocated = true;
        fill_default_map();
        return;
    }
    if (!ask_yes_no(9, 12, 11, 66, "Clear map: Are you sure? \033AnN\b", false)) return;
    fill_default_map();
    redraw_screen(SHOW_ALL);
}
