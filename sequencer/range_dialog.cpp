/*
 * Collects and checks the values for edits on a range of measures or on controller and pitch bend
 * data, then calls the matching edit on the event list. The range commands share one dialog of
 * three fields, described by a table and asked in order. A field is asked only if the one before
 * it was accepted, so a cancelled or bad entry leaves the list unchanged. The extract menu takes a
 * single key instead and asks at most one number.
 */
#include "range_dialog.h"

#include <cstdio>

#include "colours.h"
#include "kits/text_screen.h"
#include "menu_boxes.h"
#include "range_edits.h"

namespace {

constexpr int BOX_LEFT = 25, BOX_TOP = 3, BOX_RIGHT = 56, BOX_BOTTOM = 10;

// What differs between the range commands: the title and the third field. The two measure fields
// are the same for all.
struct RangeMember {
    const char* title;
    int titleColumn;
    const char* prompt;
    const char* initial;
    int fieldWidth;
};

// Indexed directly by RangeCommand, so the rows must keep the order of that enum's values. The
// duration field is one character wider to hold 9999 and -999.
constexpr RangeMember MEMBERS[] = {
    {" CHANNELIZE ", 34, "      Channel __?  ", "", 3},
    {" TRANSPOSE ", 35, "     Interval __?  ", "", 3},
    {" VELOCITY MODIFY ", 32, "       Offset __?  ", "", 3},
    {" QUANTIZE ", 36, "        Clock __?  ", "60", 3},
    {" DURATION MODIFY ", 32, "       Offset __?  ", "", 4},
};

// The screen under the box is saved before the fill paints over it.
void open_dialog(MenuBox& box) {
    scr_save(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM, &box.saved);
    scr_fill(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM, colours.normalFg, colours.normalBg);
    scr_frame(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM, FRAME_SINGLE, colours.frame,
              colours.normalBg);
    set_normal_colours();
}

void normal_text(int column, int row, const char* text) {
    scr_write(column, row, text, colours.normalFg, colours.normalBg);
}

// Cancelled and bad are kept apart because only a bad entry sounds the bell; neither goes on to an
// edit.
enum Entry {
    ENTRY_OK,
    ENTRY_CANCELLED,
    ENTRY_BAD
};

// One field of a dialog: the prompt at (column, row), then the line input after it. Esc, and
// an empty entry where `emptyIsBad` is not set, cancel; an entry outside low..high is bad.
Entry ask(int column, int row, const char* prompt, const char* initial, int width, int low,
          int high, bool emptyIsBad, int* value) {
    set_normal_colours();
    scr_goto(column, row);
    scr_write_at_cursor(prompt);
    char text[8] = {};
    std::snprintf(text, sizeof text, "%s", initial);
    if (!scr_line_input(text, width)) return ENTRY_CANCELLED;
    if (entry_is_empty(text) && !emptyIsBad) return ENTRY_CANCELLED;
    return parse_entry(text, low, high, value) ? ENTRY_OK : ENTRY_BAD;
}

// The accepted values of each command's third field.
void value_bounds(RangeCommand command, const EventList& list, int& low, int& high) {
    // The transpose limits span the note range 0 to 127, and the velocity limits the distance
    // between 1 and 127. Quantize depends on the list, as its clock value may not exceed one
    // measure.
    switch (command) {
    case RANGE_CHANNELIZE: low = 1, high = 16; break;
    case RANGE_TRANSPOSE: low = -127, high = 127; break;
    case RANGE_VELOCITY: low = -126, high = 126; break;
    case RANGE_QUANTIZE: low = 1, high = list.clocksPerMeasure; break;
    case RANGE_DURATION: low = -999, high = 9999; break;
    }
}

void apply(RangeCommand command, EventList& list, int first, int last, int value) {
    switch (command) {
    case RANGE_CHANNELIZE: channelize(list, first, last, value); break;
    case RANGE_TRANSPOSE: transpose(list, first, last, value); break;
    case RANGE_VELOCITY: modify_velocity(list, first, last, value); break;
    case RANGE_QUANTIZE: quantize(list, first, last, value); break;
    case RANGE_DURATION: modify_duration(list, first, last, value); break;
    }
}

}  // namespace

// lastMeasure only fills in the second field beforehand; the user may enter a higher measure, up
// to LAST_RANGE_MEASURE. For quantize an empty field does not count as a cancel but goes on to be
// parsed.
void range_command(RangeCommand command, EventList& list, int lastMeasure) {
    const RangeMember& m = MEMBERS[command];
    const bool quantizing = command == RANGE_QUANTIZE;
    MenuBox box;
    open_dialog(box);
    normal_text(m.titleColumn, BOX_TOP, m.title);

    int first = 0, last = 0, value = 0;
    char lastText[8];
    std::snprintf(lastText, sizeof lastText, "%d", lastMeasure);
    int low = 0, high = 0;
    value_bounds(command, list, low, high);
    Entry entry =
        ask(30, 5, "First Measure __?  ", "1", 3, 1, LAST_RANGE_MEASURE, quantizing, &first);
    // The first measure just entered is the low limit here, so after a first measure of 5 a last
    // measure of 4 is bad and the range cannot run backwards.
    if (entry == ENTRY_OK)
        entry = ask(30, 6, " Last Measure __?  ", lastText, 3, first, LAST_RANGE_MEASURE,
                    quantizing, &last);
    if (entry == ENTRY_OK)
        entry = ask(30, 7, m.prompt, m.initial, m.fieldWidth, low, high, quantizing, &value);
    if (entry == ENTRY_OK) {
        // Written before the edit starts, and removed with the box.
        normal_text(30, 8, "Please wait...");
        apply(command, list, first, last, value);
    } else if (entry == ENTRY_BAD) {
        scr_bell();
    }
    close_box(box);
}

// One key decides: anything but 1 to 4 closes the box with the list unchanged, and the menu is not
// shown again after an edit.
void extract_data_menu(EventList& list) {
    MenuBox box;
    open_dialog(box);
    normal_text(34, BOX_TOP, " EXTRACT DATA ");
    normal_text(30, 5, "(1) Delete Controller");
    normal_text(30, 6, "(2) Thin Controller");
    normal_text(30, 7, "(3) Delete Pitch Bend");
    normal_text(30, 8, "(4) Thin Pitch Bend");
    scr_goto(31, 5);
    // Key 3, for example, has scan code 4 and gives item 3, while Esc has scan code 1 and gives 0,
    // which matches no branch.
    const int item = scr_scan_code(scr_read_key()) - 1;  // keys 1-4 have scan codes 2-5
    if (item == 1 || item == 2) {
        // Clears only the inside of the box, one cell in from each edge, so the frame and the
        // title stay.
        scr_fill(26, 4, 55, 9, colours.normalFg, colours.normalBg);
        normal_text(32, 5, item == 1 ? "Delete Controller" : "Thin Controller");
        int number = 0;
        const Entry entry = ask(32, 7, "# (1 - 127) __?  ", "", 3, 1, 127, false, &number);
        if (entry == ENTRY_OK) {
            normal_text(32, 8, "Please wait...");
            if (item == 1)
                delete_controller(list, number);
            else
                thin_controller(list, number);
        } else if (entry == ENTRY_BAD) {
            scr_bell();
        }
    } else if (item == 3 || item == 4) {
        // Row 10 is the bottom edge of the frame; the rows above still show the menu items.
        normal_text(34, 10, "Please wait...");
        if (item == 3)
            delete_pitch_bend(list);
        else
            thin_pitch_bend(list);
    }
    close_box(box);
}
