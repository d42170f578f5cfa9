/*
 * Shows the user messages and questions in centred windows. Formatted calls expand their text and
 * pass it to the plain ones, which open a box, print into it and, except for the status box, wait
 * for a key and close it. Printing measures the active window, so it relies on the box just opened
 * being the active one. The status box outlives its call, so its handle and the window active
 * before it are kept in shared variables until close_status.
 */
#include "message_boxes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "api/pc.h"
#include "colours.h"
#include "hot_keys.h"
#include "kits/window_kit.h"

namespace {

constexpr const char* TOO_BIG = "Error message too big for box";
constexpr const char* VERSION = "1.2";

// Negative means that no status box is open; beforeStatus matters only while one is.
WkWindow statusWindow = -1;
WkWindow beforeStatus = -1;

int length_of(const char* text) { return static_cast<int>(std::strlen(text)); }

// The first column of a text of `length` centred in the active window.
int centred(int length) {
    // A text as wide as the window or wider starts at column 0, so the result is never negative;
    // 14 characters in 40 columns start at 13.
    const int columns = wk_inside_columns(wk_active());
    return length >= columns ? 0 : (columns - length) / 2;
}

// The text goes through %s, so a percent sign in it is printed and not taken as a format.
void print_centred(int row, const char* text, int attr) {
    wk_printf_at(row, centred(length_of(text)), "\033A%c%s", attr, text);
}

// Opens a red box of the given rows round a text of `length` characters.
WkWindow open_box(int top, int bottom, int length) {
    const int c = wk_screen_columns();
    // Halving the length leaves room for odd ones too: on 80 columns, 20 or 21 characters both
    // give columns 28 to 52, 23 inside. The widest line, 75, gives columns 1 to 79.
    const WkWindow w = wk_open(top, c / 2 - length / 2 - 2, bottom, c / 2 + length / 2 + 2,
                               WK_BORDER_DOUBLE, BOX_BORDER_ATTR, BOX_TEXT_ATTR);
    if (w >= 0) wk_shadow(w, BOX_SHADOW_ATTR);
    return w;
}

// The widest line a box can hold on this screen: the box adds two columns of border and
// padding on each side.
int widest_line() { return wk_screen_columns() - 5; }

void message_box(const char* label, const char* text, const char* prompt) {
    const int c = wk_screen_columns();
    const int r = wk_screen_rows();
    // Two screen widths is the limit because at most two lines are shown; on 80 columns a text of
    // 160 characters is replaced.
    if (length_of(text) >= 2 * c) text = TOO_BIG;
    // A text too wide for the screen is shown on two lines, broken at the blank nearest its
    // middle; each line is cut to what the screen holds.
    char first[160] = {};
    char second[160] = {};
    const int length = length_of(text);
    const int widest = widest_line();
    if (length <= widest) {
        std::snprintf(first, sizeof first, "%s", text);
    } else {
        // Stays at the middle when no blank is found, so an unbroken text is split there.
        int cut = length / 2;
        // Searches outwards one step at a time, the left side first. With 100 characters and
        // blanks at 47 and 52, the break falls at 52, two steps away. The index stays between 1
        // and length - 1.
        for (int d = 0; d < length / 2; ++d) {
            if (text[length / 2 - d] == ' ') {
                cut = length / 2 - d;
                break;
            }
            if (text[length / 2 + d] == ' ') {
                cut = length / 2 + d;
                break;
            }
        }
        std::snprintf(first, sizeof first, "%.*s", cut < widest ? cut : widest, text);
        // The blanks at the break are dropped so that they don't push the second line off centre.
        const char* rest = text + cut;
        while (*rest == ' ') ++rest;
        std::snprintf(second, sizeof second, "%.*s", widest, rest);
    }
    const int shown = length_of(first) > length_of(second) ? length_of(first) : length_of(second);
    // Seven rows less the border leave rows 0 to 4 inside, and the prompt takes the last.
    const WkWindow w = open_box(r / 2 - 3, r / 2 + 3, shown);
    if (w < 0) return;
    print_centred(1, label, BOX_BORDER_ATTR);
    print_centred(2, first, BOX_TEXT_ATTR);
    if (second[0]) print_centred(3, second, BOX_TEXT_ATTR);
    print_centred(4, prompt, BOX_PROMPT_ATTR);
    (void)bios_key_read();
    wk_close(w);
}

// Cuts the result to size - 1 characters and ends it with a zero; the caller keeps charge of
// va_start and va_end.
void vformat(char* out, std::size_t size, const char* format, va_list args) {
    std::vsnprintf(out, size, format, args);
}

}  // namespace

void show_error(const char* text) { message_box("--ERROR--", text, "Press a key..."); }
void show_warning(const char* text) { message_box("--Warning--", text, "...Press a key..."); }
void show_info(const char* text) { message_box("--Info--", text, "...Press a key..."); }

void show_errorf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vformat(text, sizeof text, format, args);
    va_end(args);
    show_error(text);
}

void show_warningf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vformat(text, sizeof text, format, args);
    va_end(args);
    show_warning(text);
}

void show_status(const char* text) {
    const int c = wk_screen_columns();
    const int r = wk_screen_rows();
    // Tested before the old box is closed, so a text that is too long leaves the present status on
    // the screen.
    if (length_of(text) >= 2 * c) return;
    // Closing the old box first brings back the window under it, so beforeStatus records that
    // window and not a status box.
    if (statusWindow >= 0) close_status();
    char line[160];
    std::snprintf(line, sizeof line, "%.*s", widest_line(), text);
    beforeStatus = wk_active();
    statusWindow = open_box(r / 2 - 2, r / 2 + 2, length_of(line));
    if (statusWindow < 0) return;
    print_centred(1, line, BOX_TEXT_ATTR);
}

void show_statusf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vformat(text, sizeof text, format, args);
    va_end(args);
    show_status(text);
}

void close_status() {
    if (statusWindow < 0) return;
    wk_activate(statusWindow);
    wk_close(statusWindow);
    statusWindow = -1;
    // The earlier window may have been closed while the status was up.
    if (wk_is_open(beforeStatus)) wk_activate(beforeStatus);
}

void title_box() {
    const int c = wk_screen_columns();
    const int r = wk_screen_rows();
    if (c <= 20) return;
    // A fixed size, since the texts are constant: on an 80 by 25 screen, columns 18 to 62 and rows
    // 8 to 16.
    const WkWindow w = wk_open(r / 2 - 4, c / 2 - 22, r / 2 + 4, c / 2 + 22, WK_BORDER_DOUBLE,
                               BOX_BORDER_ATTR, BOX_TEXT_ATTR);
    if (w < 0) return;
    wk_shadow(w, BOX_SHADOW_ATTR);
    print_centred(1, " CHRONEX Plus MIDI Utility ", BOX_BORDER_ATTR);
    print_centred(2, "Tempo maps for the sync box", BOX_BORDER_ATTR);
    print_centred(3, "through the VANTOR MIDI card", BOX_SECOND_LINE_ATTR);
    print_centred(5, "Press any key to begin", BOX_TITLE_PROMPT_ATTR);
    (void)bios_key_read();
    wk_close(w);
}

// The hot keys are off while the box is up. There is no early return, so they are installed again
// even when the window cannot open.
void about_box() {
    remove_hot_keys();
    const int c = wk_screen_columns();
    const int r = wk_screen_rows();
    char version[32];
    char built[64];
    std::snprintf(version, sizeof version, "Version %s", VERSION);
    std::snprintf(built, sizeof built, "Built %s at %s", __DATE__, __TIME__);
    const int length = length_of(built);
    if (length < 2 * c) {
        const WkWindow w = open_box(r / 2 - 3, r / 2 + 2, length);
        if (w >= 0) {
            print_centred(0, version, BOX_TEXT_ATTR);
            print_centred(1, built, BOX_SECOND_LINE_ATTR);
            print_centred(2, "VANTOR suite", BOX_BORDER_ATTR);
            print_centred(3, "...Press a key...", BOX_TITLE_PROMPT_ATTR);
            (void)bios_key_read();
            wk_close(w);
        }
    }
    install_hot_keys();
}

bool ask_yes_no(int top, int left, int bottom, int right, const char* text, bool defaultYes) {
    const WkWindow w = wk_open(top, left, bottom, right, WK_BORDER_SINGLE, dialogAttr, dialogAttr);
    // Without a window nothing is asked and the default counts as the answer.
    if (w < 0) return defaultYes;
    wk_shadow(w, DIALOG_SHADOW_ATTR);
    const bool cursorWasShown = wk_cursor_shown();
    wk_print(text);
    wk_cursor_show();
    // Otherwise an Enter typed before the question appeared would answer it.
    wk_flush_keys();
    bool yes = defaultYes;
    for (;;) {
        // The low byte is the character; a key without one matches no test and the wait goes on.
        const int ch = wk_read_key() & 0xFF;
        if (ch == 'Y' || ch == 'y') {
            yes = true;
            break;
        }
        if (ch == 'N' || ch == 'n') {
            yes = false;
            break;
        }
        // Enter leaves yes at the default; other keys, Esc among them, are ignored.
        if (ch == '\r') break;
    }
    if (!cursorWasShown) wk_cursor_hide();
    wk_close(w);
    return yes;
}
