/*
 * Two keyboard editors for the active window: a form of several fields and a single line at the
 * cursor. The form pads each text with spaces to the width of its picture, so that every picture
 * position has a character, then repaints the current field, reads a key and applies it. Enter
 * leaves the form only when all numeric fields keep their rules. Both editors change the caller's
 * text in place, show the cursor while they run and hide it again if it was hidden before.
 */
#include "kits/window_kit_forms.h"

#include <cctype>
#include <cstring>

#include "kits/window_kit_errors.h"
#include "kits/window_kit_keys.h"
#include "kits/window_kit_screen.h"
#include "kits/window_kit_windows.h"

namespace {

// The picture's length is the field's width, so `text` needs that many bytes plus the terminator.
int width_of(const WkField& f) { return static_cast<int>(std::strlen(f.picture)); }

bool file_name_char(int c) {
    return std::isalnum(c) || std::strchr("._:\\*?!#$%&'()-@^`{}~", c) != nullptr;
}

// The character as the picture position takes it, or 0 when it does not fit there.
int accepted(char picture, int c, bool upperCase) {
    // '#' also takes a space, so a digit can be blanked by typing. 'W' takes no space, and any
    // other picture character refuses every key.
    if (picture == '#') return std::isdigit(c) || c == ' ' ? c : 0;
    if (picture == 'W') {
        if (!file_name_char(c)) return 0;
        return upperCase ? std::toupper(c) : c;
    }
    return 0;
}

// Turns "5" under the picture "###" into "5" and two spaces. Text longer than the picture is cut.
void pad(WkField& f) {
    const int width = width_of(f);
    const int length = static_cast<int>(std::strlen(f.text));
    for (int i = length; i < width; ++i) f.text[i] = ' ';
    f.text[width] = '\0';
}

// Skips everything that is not a digit, so "1 2" reads as 12 and a blank field as 0.
int digits_value(const char* text) {
    long value = 0;
    bool any = false;
    for (const char* p = text; *p; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            value = value * 10 + (*p - '0');
            if (value > 1000000000L) value = 1000000000L;
            any = true;
        }
    return any ? static_cast<int>(value) : 0;
}

// Stores the value before judging it, so a field that fails has a new `value` too. The field's own
// check runs only once the range holds.
bool keeps_rule(WkField& f) {
    if (!f.numeric) return true;
    f.value = digits_value(f.text);
    return f.value >= f.minimum && f.value <= f.maximum && (!f.check || f.check(f.value));
}

void show_field(const WkField& f, int attr) {
    const int width = width_of(f);
    for (int i = 0; i < width; ++i) wk_repeat_at(f.row, f.column + i, f.text[i], 1, attr);
}

}  // namespace

int wk_form(WkField* fields, int count, int editAttr, int textAttr) {
    if (!fields || count <= 0) {
        wk_set_error(WK_ERR_NO_FIELDS);
        return WK_ERR_NO_FIELDS;
    }
    if (wk_active() < 0) {
        wk_set_error(WK_ERR_NO_WINDOW);
        return WK_ERR_NO_WINDOW;
    }
    for (int i = 0; i < count; ++i) {
        pad(fields[i]);
        show_field(fields[i], textAttr);
    }
    const bool cursorWasShown = wk_cursor_shown();
    wk_cursor_show();
    int current = 0;
    int position = 0;
    bool fresh = true;  // no key typed since the field was entered
    int result = WK_OK;
    // Repaints the field being left before `current` changes; the main loop then paints the new
    // one in editAttr.
    auto enterField = [&](int field, int at) {
        show_field(fields[current], textAttr);
        current = field;
        position = at;
        fresh = true;
    };
    for (;;) {
        WkField& f = fields[current];
        const int width = width_of(f);
        show_field(f, editAttr);
        wk_goto(f.row, f.column + position);
        const std::uint16_t key = wk_read_key();
        const int ch = key & 0xFF;
        if (key == WK_KEY_ESC) {
            result = WK_ERR_ESCAPE;
            break;
        }
        if (key == WK_KEY_ENTER) {
            int broken = -1;
            // Stops at the first field that breaks its rule, so later fields are not converted on
            // that round. When Enter succeeds, every numeric field has its value stored.
            for (int i = 0; i < count && broken < 0; ++i)
                if (!keeps_rule(fields[i])) broken = i;
            if (broken < 0) break;
            wk_beep();
            enterField(broken, 0);
            continue;
        }
        if (key == WK_KEY_TAB || key == WK_KEY_DOWN) {
            enterField((current + 1) % count, 0);
        } else if (key == WK_KEY_SHIFT_TAB || key == WK_KEY_UP) {
            // Adding count keeps the remainder from going negative: from field 0 of 3, (0 + 3 - 1)
            // % 3 = 2.
            enterField((current + count - 1) % count, 0);
        } else if (key == WK_KEY_LEFT) {
            fresh = false;
            if (position > 0)
                --position;
            else if (current > 0)
                enterField(current - 1, width_of(fields[current - 1]) - 1), fresh = false;
        } else if (key == WK_KEY_RIGHT) {
            // enterField sets `fresh`, so it is cleared again after the move: a field reached with
            // an arrow keeps its text when typing starts, unlike one reached with Tab or by
            // filling the field before it.
            fresh = false;
            if (position + 1 < width)
                ++position;
            else if (current + 1 < count)
                enterField(current + 1, 0), fresh = false;
        } else if (key == WK_KEY_HOME) {
            position = 0;
            fresh = false;
        } else if (key == WK_KEY_END) {
            position = width - 1;
            fresh = false;
        } else if (key == WK_KEY_BACKSPACE) {
            fresh = false;
            if (position > 0) {
                --position;
                f.text[position] = ' ';
            }
        } else if (key == WK_KEY_DEL) {
            fresh = false;
            // Moves only the characters, not the terminator, so the width stays fixed: Del at
            // position 1 of "1234" leaves "134" and a space.
            std::memmove(f.text + position, f.text + position + 1,
                         static_cast<std::size_t>(width - position - 1));
            f.text[width - 1] = ' ';
        } else if (ch >= 0x20 && ch < 0x7F && accepted(f.picture[position], ch, f.upperCase)) {
            // The first character typed into a freshly entered field replaces the whole old text;
            // any editing key before it prevents that.
            if (fresh) {
                for (int i = 0; i < width; ++i) f.text[i] = ' ';
                position = 0;
                fresh = false;
            }
            f.text[position] = static_cast<char>(accepted(f.picture[position], ch, f.upperCase));
            if (position + 1 < width)
                ++position;
            else if (current + 1 < count)
                enterField(current + 1, 0);
        } else {
            wk_beep();
        }
    }
    show_field(fields[current], textAttr);
    if (!cursorWasShown) wk_cursor_hide();
    if (result != WK_OK) wk_set_error(result);
    return result;
}

int wk_line_input(char* buffer, int size) {
    if (!buffer || size <= 0) return WK_ERR_NO_FIELDS;
    const WkWindow window = wk_active();
    if (window < 0) {
        wk_set_error(WK_ERR_NO_WINDOW);
        return WK_ERR_NO_WINDOW;
    }
    // Ends the text inside the buffer before strlen runs on it; longer initial text is cut to size
    // - 1 characters.
    buffer[size - 1] = '\0';
    const int row = wk_cursor_row();
    const int column = wk_cursor_column();
    const int room = wk_inside_columns(window) - column;
    const int attr = wk_text_attr();
    const bool cursorWasShown = wk_cursor_shown();
    wk_cursor_show();
    int result = WK_OK;
    for (;;) {
        const int length = static_cast<int>(std::strlen(buffer));
        // The end of the line stays in view: the last room - 1 characters and the cursor.
        const int first = length >= room ? length - room + 1 : 0;
        // With room 10 and length 12, first is 3: nine characters show and the cursor takes the
        // tenth cell. Cells past the text are blanked, which erases deleted characters.
        for (int i = 0; i < room; ++i) {
            const int at = first + i;
            wk_repeat_at(row, column + i, at < length ? buffer[at] : ' ', 1, attr);
        }
        wk_goto(row, column + (length - first));
        const std::uint16_t key = wk_read_key();
        const int ch = key & 0xFF;
        // Testing the low byte too accepts any key that yields a carriage return, whatever its
        // scan code.
        if (key == WK_KEY_ENTER || ch == '\r') break;
        if (key == WK_KEY_ESC) {
            // With escape checking off, Esc is ignored and editing goes on.
            if (!wk_escape_checking()) continue;
            result = WK_ERR_ESCAPE;
            break;
        }
        if (key == WK_KEY_BACKSPACE || ch == '\b') {
            if (length > 0) buffer[length - 1] = '\0';
        } else if (ch >= 0x20 && ch < 0x7F) {
            // Counts the terminator, so a buffer of size 5 takes four characters and beeps at the
            // fifth.
            if (length + 1 < size) {
                buffer[length] = static_cast<char>(ch);
                buffer[length + 1] = '\0';
            } else {
                wk_beep();
            }
        }
    }
    if (!cursorWasShown) wk_cursor_hide();
    if (result != WK_OK) wk_set_error(result);
    return result;
}
