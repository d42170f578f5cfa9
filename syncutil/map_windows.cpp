/*
 * Draws the tempo map into three fixed windows, fetching each value from the map at the moment of
 * drawing, so that a change shows once its part is redrawn. Callers alter the map first and then
 * pass redraw_screen a mask of the parts affected. Each part makes its own window active and
 * leaves it so, whereas draw_cell gives the active window back. The windows must have been opened
 * before anything is drawn.
 */
#include "map_windows.h"

#include <cstdio>
#include <cstring>

#include "colours.h"
#include "kits/window_kit.h"
#include "tempo_map.h"

std::uint16_t topIndex = 0;
int mapCursorRow = 0;
int mapCursorColumn = 1;

WkWindow startTimeWindow = -1;
WkWindow mapWindow = -1;
WkWindow otherInfoWindow = -1;

namespace {

constexpr int NUMBER_COLUMN = 22;
constexpr int LOCATION_COLUMN = 32;
constexpr int TEMPO_COLUMN = 49;

WkWindow open_map_window(int top, int bottom, const char* title) {
    const WkWindow w =
        wk_open(top, 1, bottom, 78, WK_BORDER_DOUBLE_TOP_SINGLE_SIDES, labelAttr, valueAttr);
    if (w >= 0) wk_title(w, title, labelAttr);
    return w;
}

// Centres in the active window, so the caller has to activate the right one first. A 14-character
// text in 76 columns starts at column 31; a text too long for the window starts at column 0.
void print_centred(int row, const char* text, int attr) {
    const int columns = wk_inside_columns(wk_active());
    const int length = static_cast<int>(std::strlen(text));
    wk_printf_at(row, length < columns ? (columns - length) / 2 : 0, "\033A%c%s", attr, text);
}

const char* stop_text(unsigned stop) {
    return stop == STOP_CONTINUE ? STOP_CONTINUE_TEXT : STOP_STOP_TEXT;
}

void draw_start_time() {
    wk_activate(startTimeWindow);
    char text[64];
    print_centred(0, "Hr:Mn:Sc:Fm:Bt", labelAttr);
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u:%02u", start_hours(), start_minutes(),
                  start_seconds(), start_frames(), start_bits());
    print_centred(1, text, valueAttr);
}

void draw_entries() {
    wk_activate(mapWindow);
    // The list may have become shorter or scrolled near its end, and rows without an entry are not
    // drawn, so old text has to be cleared first.
    wk_clear();
    const unsigned slots = entry_slots();
    for (int r = 0; r < VISIBLE_ROWS; ++r) {
        const unsigned index = topIndex + static_cast<unsigned>(r);
        if (index >= slots) break;
        // Entries count from 0 in the map but from 1 on the screen.
        wk_printf_at(r, NUMBER_COLUMN, "\033A%c%03u", valueAttr, index + 1);
        draw_cell(static_cast<std::uint16_t>(index), r, 1, valueAttr);
        draw_cell(static_cast<std::uint16_t>(index), r, 2, valueAttr);
    }
}

void draw_time_sig() {
    wk_activate(otherInfoWindow);
    wk_printf_at(0, 1, "\033A%cTime Sig:\033A%c %2u/%-2s", labelAttr, valueAttr, numerator(),
                 DENOMINATOR_TEXTS[denominator_code() & 3]);
}

void draw_start_type() {
    wk_activate(otherInfoWindow);
    const unsigned type = start_type();
    char text[24];
    // A type without a text is shown as its hexadecimal value, which also keeps the index within
    // the table.
    if (type < 3)
        std::snprintf(text, sizeof text, "%s", START_TYPE_TEXTS[type]);
    else
        std::snprintf(text, sizeof text, "ERROR(%x)        ", type);
    wk_printf_at(0, 20, "\033A%cStart Type: \033A%c%s", labelAttr, valueAttr, text);
}

void draw_stop_type() {
    wk_activate(otherInfoWindow);
    const unsigned stop = stop_value();
    if (stop == STOP_CONTINUE || stop == STOP_STOP)
        wk_printf_at(0, 53, "\033A%cStop Type:\033A%c %s", labelAttr, valueAttr, stop_text(stop));
    else
        wk_printf_at(0, 53, "\033A%cStop Type:\033A%c ERROR(%x)", labelAttr, valueAttr, stop);
}

void draw_offset() {
    wk_activate(otherInfoWindow);
    wk_printf_at(2, 1, "\033A%cSMPTE Offset = Hr:Mn:Sc:Fm", labelAttr);
    wk_printf_at(3, 16, "%02u:%02u:%02u:%02u", offset_hours(), offset_minutes(), offset_seconds(),
                 offset_frames());
}

void draw_user_bits() {
    wk_activate(otherInfoWindow);
    wk_printf_at(2, 36, "\033A%c-UserBits-", labelAttr);
    char digits[9] = {};
    // Digit 7 stands leftmost, the same order as in the entry dialog. The ninth byte stays zero
    // and ends the string.
    for (int i = 0; i < 8; ++i) digits[i] = static_cast<char>('0' + user_digit(7 - i));
    wk_print_at(3, 37, digits);
}

void draw_frame_format() {
    wk_activate(otherInfoWindow);
    wk_printf_at(2, 53, "\033A%cSMPTE Format", labelAttr);
    // The mask keeps the index within the four texts.
    wk_print_at(3, 57, FRAME_FORMAT_TEXTS[frame_format() & 3]);
}

}  // namespace

void draw_cell(std::uint16_t index, int row, int column, int attr) {
    // This lookup sets pastEnd and atEndEntry for the entry; the end flag is copied before other
    // calls can change it.
    const unsigned location = entry_location(index);
    if (pastEnd) return;
    const bool end = atEndEntry;
    const WkWindow before = wk_active();
    wk_activate(mapWindow);
    if (column == 1) {
        MapPosition p;
        split_location(location, &p);
        wk_printf_at(row, LOCATION_COLUMN, "\033A%c%04u:%02u:%01u", attr, p.measure, p.beat,
                     p.sixteenth);
    } else if (end) {
        wk_printf_at(row, TEMPO_COLUMN, "\033A%c%s", attr, stop_text(stop_value()));
    } else {
        wk_printf_at(row, TEMPO_COLUMN, "\033A%c%03u     ", attr, entry_tempo(index));
    }
    // Gives the active window back, so that a cell can be drawn from anywhere without disturbing
    // the caller's output.
    if (before >= 0) wk_activate(before);
}

void open_map_windows() {
    startTimeWindow = open_map_window(2, 5, " Start Time ");
    wk_border_text(startTimeWindow, true, 32, " Song Location ", labelAttr);
    otherInfoWindow = open_map_window(18, 23, " Other Info ");
    // Rows 6 to 17 are twelve lines, and the border takes two, which leaves the ten of
    // VISIBLE_ROWS. Changing one means changing the other.
    mapWindow = open_map_window(6, 17, " Map Location   Meas:Bt:16ths    Tempo      ");
    redraw_screen(SHOW_ALL);
}

// The parts are drawn in this fixed order whatever the mask, and the window of the last one stays
// active. A caller that goes on printing elsewhere must activate its own window again.
void redraw_screen(unsigned mask) {
    if (mask & SHOW_START_TIME) draw_start_time();
    if (mask & SHOW_ENTRIES) draw_entries();
    if (mask & SHOW_TIME_SIG) draw_time_sig();
    if (mask & SHOW_START_TYPE) draw_start_type();
    if (mask & SHOW_STOP_TYPE) draw_stop_type();
    if (mask & SHOW_OFFSET) draw_offset();
    if (mask & SHOW_USER_BITS) draw_user_bits();
    if (mask & SHOW_FRAME_FORMAT) draw_frame_format();
}
