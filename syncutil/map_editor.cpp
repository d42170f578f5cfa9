/*
 * Runs a key loop that moves a highlighted cell over the tempo entries and changes what lies under
 * it. The entry being edited is always topIndex plus mapCursorRow, two variables shared with the
 * drawing code, so scrolling, sorting and cursor moves all work by changing them. Looking up an
 * entry with entry_location also sets pastEnd and atEndEntry, which must be read before another
 * lookup replaces them. Keys that move or restructure first take the highlight off, then redraw
 * the list where it changed, and the next turn of the loop highlights the cell again.
 */
#include "map_editor.h"

#include <cstdio>

#include "colours.h"
#include "kits/window_kit.h"
#include "map_dialogs.h"
#include "map_windows.h"
#include "menus.h"
#include "message_boxes.h"
#include "tempo_map.h"

namespace {

constexpr int HELP_OFFSET = 16;
constexpr int HELP_LENGTH = 50;
constexpr int LABEL_OFFSET = 2;
constexpr int LABEL_LENGTH = 15;
constexpr char DOUBLE_LINE = static_cast<char>(0xCD);

std::uint16_t cursor_entry() { return static_cast<std::uint16_t>(topIndex + mapCursorRow); }

// Redraws the cell's text in another attribute; on a row past the end draw_cell draws nothing, so
// no cursor shows there.
void mark_cursor(bool on) {
    draw_cell(cursor_entry(), mapCursorRow, mapCursorColumn, on ? highlightAttr : valueAttr);
}

void border_line(int offset, int length) {
    // At most 63 characters are filled, which leaves the last byte as the terminating zero.
    char line[64] = {};
    for (int i = 0; i < length && i < 63; ++i) line[i] = DOUBLE_LINE;
    wk_border_text(mapWindow, true, offset, line, labelAttr);
}

void scroll_entries(int n) {
    if (n < 0) {
        // Scrolling up stops at the first entry: from topIndex 3, a step of -7 gives 0.
        topIndex = static_cast<std::uint16_t>(topIndex + n < 0 ? 0 : topIndex + n);
    } else {
        int k = n;
        // Scrolling down tries the full distance and shortens it until the new top row has an
        // entry. With the last entry at index 9 and topIndex 5, a step of 7 shrinks to 4.
        while (k > 0) {
            (void)entry_location(static_cast<std::uint16_t>(topIndex + k));
            if (!pastEnd) break;
            --k;
        }
        topIndex = static_cast<std::uint16_t>(topIndex + k);
    }
    redraw_screen(SHOW_ENTRIES);
}

// After a location change the entry may have moved: the cursor follows it.
void follow_entry(std::uint16_t index) {
    std::uint16_t j = index;
    if (!resort_entry(index, &j)) return;
    // An entry that moved out of view becomes the top row. With topIndex 5 the rows show entries 5
    // to 14, so a move to 15 scrolls there with the cursor on row 0, while a move to 8 only puts
    // the cursor on row 3.
    if (j < topIndex || j > topIndex + VISIBLE_ROWS - 1) {
        topIndex = j;
        mapCursorRow = 0;
    } else {
        mapCursorRow = j - topIndex;
    }
}

void numeric_entry() {
    wk_border_text(mapWindow, true, LABEL_OFFSET, " Numeric Entry ", accentAttr);
    const std::uint16_t i = cursor_entry();
    const unsigned location = entry_location(i);
    // Both flags are copied at once, because later calls that look up or draw entries overwrite
    // them.
    const bool past = pastEnd;
    const bool end = atEndEntry;
    if (!past) {
        wk_activate(mapWindow);
        if (mapCursorColumn == 1) {
            MapPosition p;
            split_location(location, &p);
            const unsigned n = numerator();
            const unsigned s = sixteenths_per_beat();
            char measure[5], beat[3], sixteenth[2];
            // The remainders keep each number within its buffer, including the terminating zero.
            std::snprintf(measure, sizeof measure, "%04u", p.measure % 10000);
            std::snprintf(beat, sizeof beat, "%02u", p.beat % 100);
            std::snprintf(sixteenth, sizeof sixteenth, "%01u", p.sixteenth % 10);
            WkField fields[3];
            fields[0] = {mapCursorRow, 32, "####", measure, false, true, 0, 1023};
            // A numerator of 0 (only a loaded map has one) leaves beat 0 as the one choice.
            fields[1] = {mapCursorRow, 37,   "##", beat,
                         false,        true, 0,    n > 0 ? static_cast<int>(n) - 1 : 0};
            // Sixteenths count from 0, so the largest one is one less than a beat holds.
            fields[2] = {mapCursorRow, 40, "#", sixteenth, false, true, 0, static_cast<int>(s) - 1};
            if (wk_form(fields, 3, labelAttr, valueAttr) == WK_OK) {
                MapPosition q;
                q.measure = static_cast<unsigned>(fields[0].value);
                q.beat = static_cast<unsigned>(fields[1].value);
                q.sixteenth = static_cast<unsigned>(fields[2].value);
                set_entry_location(i, join_location(q));
                follow_entry(i);
            }
        } else if (end) {
            choose_stop_type();
            // Choosing a stop type redraws the Other Info window last and leaves it active, so the
            // list has to be made active again.
            wk_activate(mapWindow);
        } else {
            char tempo[4];
            std::snprintf(tempo, sizeof tempo, "%u", entry_tempo(i) % 1000);
            WkField field{mapCursorRow, 49, "###", tempo, false, true, 40, 250};
            if (wk_form(&field, 1, labelAttr, valueAttr) == WK_OK)
                set_entry_tempo(i, static_cast<unsigned>(field.value));
        }
    }
    // The label goes also when there was no entry to change.
    border_line(LABEL_OFFSET, LABEL_LENGTH);
}

void adjust_cell(int d) {
    const std::uint16_t i = cursor_entry();
    const unsigned location = entry_location(i);
    if (pastEnd) return;
    if (mapCursorColumn == 1) {
        // The mask makes the location wrap: one step down from 0 gives LOCATION_MASK.
        set_entry_location(i, (location + static_cast<unsigned>(d)) & LOCATION_MASK);
        const int rowBefore = mapCursorRow;
        const std::uint16_t topBefore = topIndex;
        follow_entry(i);
        // A full redraw is needed only when the entry changed places; otherwise highlighting the
        // cell on the next turn already shows the new location.
        if (mapCursorRow != rowBefore || topIndex != topBefore) redraw_screen(SHOW_ENTRIES);
    } else if (!atEndEntry) {
        unsigned t = (entry_tempo(i) + static_cast<unsigned>(d)) & 0xFF;
        // The tempo goes round at its limits: a step below TEMPO_MIN gives TEMPO_MAX, and a step
        // above that gives TEMPO_MIN.
        if (t < TEMPO_MIN) t = TEMPO_MAX;
        if (t > TEMPO_MAX) t = TEMPO_MIN;
        set_entry_tempo(i, t);
    }
}

bool is_map_window(WkWindow w) {
    return w == mapWindow || w == startTimeWindow || w == otherInfoWindow;
}

}  // namespace

void edit_map() {
    static bool running = false;
    // The E hot keys also work while this loop reads a key, so a second call can arrive from
    // within and must return at once. Any new way out of the loop has to reach the reset at the
    // end.
    if (running) return;
    running = true;
    // The window in front (a pull-down or the menu bar) steps aside while the list is edited.
    const WkWindow before = wk_active();
    const bool hide = before >= 0 && !is_map_window(before) && before != mainWindow;
    if (hide) wk_hide(before);
    wk_activate(mapWindow);
    wk_border_text(mapWindow, true, HELP_OFFSET,
                   " <ESC> ends, <INS> adds entry, <DEL> deletes entry", highlightAttr);
    for (;;) {
        mark_cursor(true);
        const std::uint16_t key = wk_read_key();
        // Enter and the keypad signs act on the cell where it stands, so they go back to the
        // loop's start without taking the highlight off.
        if (key == WK_KEY_ENTER) {
            numeric_entry();
            redraw_screen(SHOW_ENTRIES);
            continue;
        }
        if (key == WK_KEY_KP_MINUS || key == WK_KEY_KP_PLUS) {
            adjust_cell(key == WK_KEY_KP_MINUS ? -1 : 1);
            continue;
        }
        mark_cursor(false);
        if (key == WK_KEY_ESC) {
            border_line(HELP_OFFSET, HELP_LENGTH);
            if (hide) wk_show(before);
            if (wk_is_open(before)) wk_activate(before);
            wk_set_escape_checking(false);
            break;
        }
        switch (key) {
        case WK_KEY_HOME:
            // Home and End move the view but keep the cursor's row. With 5 entries and the cursor
            // on row 3, End sets topIndex to 4 and the cursor then points at entry 7, past the
            // end.
            topIndex = 0;
            redraw_screen(SHOW_ENTRIES);
            break;
        case WK_KEY_END:
            topIndex = static_cast<std::uint16_t>(entry_slots() > 0 ? entry_slots() - 1 : 0);
            redraw_screen(SHOW_ENTRIES);
            break;
        case WK_KEY_UP:
            if (mapCursorRow > 0)
                --mapCursorRow;
            else
                scroll_entries(-1);
            break;
        case WK_KEY_DOWN: {
            // Not past the end entry, nor further below the list once End left it there.
            (void)entry_location(cursor_entry());
            if (atEndEntry || pastEnd) break;
            if (mapCursorRow < VISIBLE_ROWS - 1)
                ++mapCursorRow;
            else
                scroll_entries(1);
            break;
        }
        // A page is seven entries while ten rows show, so three rows stay in view for orientation.
        case WK_KEY_PGUP: scroll_entries(-7); break;
        case WK_KEY_PGDN: scroll_entries(7); break;
        case WK_KEY_LEFT:
        // With only two columns, left and right both switch to the other one.
        case WK_KEY_RIGHT: mapCursorColumn = mapCursorColumn == 1 ? 2 : 1; break;
        case WK_KEY_INS:
            if (insert_entry(cursor_entry()) == MAP_FULL)
                show_warning("No more room in MAP");
            else
                redraw_screen(SHOW_ENTRIES);
            break;
        case WK_KEY_DEL:
            if (delete_entry(cursor_entry())) redraw_screen(SHOW_ENTRIES);
            break;
        default: wk_beep(); break;
        }
    }
    running = false;
}
