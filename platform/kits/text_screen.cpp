/*
 * Draws text by writing 16-bit cells straight into video memory, attribute in the high byte and
 * character in the low byte, and leaves the cursor and the keyboard to the BIOS calls. Drawing
 * tests each position against the screen edges and drops what falls outside, so a caller may pass
 * text or rectangles that hang over an edge. The shared state in `kit` holds the current colours,
 * used by teletype output, repeated characters and the input field, and the last visible cursor
 * shape. The line editor is built from the drawing, cursor and key functions here.
 */
#include "kits/text_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/keycodes.h"

namespace {

constexpr std::uint8_t MONO_MODE = 7;

// A single instance serves all callers, so colours set by one stay in force for the next. Until
// the first scr_set_colours the text is 7 on 0.
struct KitState {
    int foreground = 7;
    int background = 0;
    std::uint8_t shownStart = 0;  // the last visible cursor shape, for SCR_CURSOR_SHOWN
    std::uint8_t shownEnd = 0;
    bool shownKnown = false;
};
KitState kit;

// The video mode is asked for on every call, because the monochrome and colour text buffers lie at
// different segments. A pointer kept across a mode change could address the wrong one.
std::uint16_t* screen() { return video_memory(bios_video_mode() == MONO_MODE ? 0xB000 : 0xB800); }

// Background goes into the high nibble: foreground 14 on background 1 gives 0x1E. Larger values
// are masked, not refused, so 16 becomes 0.
std::uint8_t attribute(int foreground, int background) {
    return static_cast<std::uint8_t>((background & 0x0F) << 4 | (foreground & 0x0F));
}

bool on_screen(int column, int row) {
    return column >= 1 && column <= SCREEN_COLUMNS && row >= 1 && row <= SCREEN_ROWS;
}

// Does no range check, so on_screen must have accepted the position first. On an 80-column screen
// column 5 of row 2 is index 1 * 80 + 4 = 84.
std::uint16_t& cell(std::uint16_t* s, int column, int row) {
    return s[(row - 1) * SCREEN_COLUMNS + (column - 1)];
}

// Keeps the high byte of the cell, so the new character takes on the colours already there.
void put_char(std::uint16_t* s, int column, int row, std::uint8_t c) {
    if (!on_screen(column, row)) return;
    std::uint16_t& v = cell(s, column, row);
    v = static_cast<std::uint16_t>((v & 0xFF00) | c);
}

void put_cell(std::uint16_t* s, int column, int row, std::uint8_t c, std::uint8_t attr) {
    if (!on_screen(column, row)) return;
    cell(s, column, row) = static_cast<std::uint16_t>(attr << 8 | c);
}

// The source and target rows overlap, which is why this is a memmove. The freed bottom row is
// blanked in the current colours, not in those of the row that moved up.
void scroll_up(std::uint16_t* s) {
    std::memmove(s, s + SCREEN_COLUMNS, sizeof(std::uint16_t) * SCREEN_COLUMNS * (SCREEN_ROWS - 1));
    const std::uint16_t blank =
        static_cast<std::uint16_t>(attribute(kit.foreground, kit.background) << 8 | ' ');
    std::fill(s + SCREEN_COLUMNS * (SCREEN_ROWS - 1), s + SCREEN_COLUMNS * SCREEN_ROWS, blank);
}

struct FrameChars {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr FrameChars SINGLE_LINE{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars DOUBLE_LINE{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

}  // namespace

void scr_set_colours(int foreground, int background) {
    kit.foreground = foreground;
    kit.background = background;
}
int scr_background() { return kit.background; }

// Does not wrap: characters beyond the right edge are dropped. Text starting at column 0 loses its
// first character and shows the rest from column 1.
void scr_write(int column, int row, const char* text, int foreground, int background) {
    std::uint16_t* s = screen();
    const std::uint8_t attr = attribute(foreground, background);
    for (int i = 0; text[i] != '\0'; ++i)
        put_cell(s, column + i, row, static_cast<std::uint8_t>(text[i]), attr);
}

void scr_write_chars(int column, int row, const char* text) {
    std::uint16_t* s = screen();
    for (int i = 0; text[i] != '\0'; ++i)
        put_char(s, column + i, row, static_cast<std::uint8_t>(text[i]));
}

void scr_write_colours(int column, int row, int count, int foreground, int background) {
    std::uint16_t* s = screen();
    const std::uint8_t attr = attribute(foreground, background);
    for (int i = 0; i < count; ++i) {
        // Skips the cell but goes on with the loop, since a run that starts left of the screen may
        // still reach visible columns.
        if (!on_screen(column + i, row)) continue;
        std::uint16_t& v = cell(s, column + i, row);
        v = static_cast<std::uint16_t>(attr << 8 | (v & 0xFF));
    }
}

void scr_bell() {
    // The machine has no speaker of its own; the terminal's bell stands in for it.
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

// Reads the cursor once, tracks the position in locals and sets the BIOS cursor only at the end.
void scr_write_at_cursor(const char* text) {
    std::uint16_t* s = screen();
    int column = scr_cursor_column();
    int row = scr_cursor_row();
    const std::uint8_t attr = attribute(kit.foreground, kit.background);
    for (int i = 0; text[i] != '\0'; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c == '\a') {
            scr_bell();
            continue;
        }
        if (c == '\r') {
            column = 1;
            continue;
        }
        if (c == '\b') {
            if (column > 1) --column;
            continue;
        }
        if (c == '\n') {
            // Puts the column past the edge so that the wrap code below starts the new line and
            // scrolls if needed; \n therefore also returns to column 1.
            column = SCREEN_COLUMNS + 1;
        } else {
            put_cell(s, column, row, c, attr);
            ++column;
        }
        // Wraps as soon as the last column is filled, not when the next character comes. A
        // character in the bottom right cell therefore scrolls the screen at once.
        if (column > SCREEN_COLUMNS) {
            column = 1;
            if (++row > SCREEN_ROWS) {
                scroll_up(s);
                row = SCREEN_ROWS;
            }
        }
    }
    scr_goto(column, row);
}

void scr_repeat_char(char character, int count) {
    std::uint16_t* s = screen();
    const int row = scr_cursor_row();
    const int column = scr_cursor_column();
    const std::uint8_t attr = attribute(kit.foreground, kit.background);
    for (int i = 0; i < count; ++i)
        put_cell(s, column + i, row, static_cast<std::uint8_t>(character), attr);
}

// Packs only the on-screen cells, row by row, but records the corners unclipped. That bounds the
// count by the size of `cells`; a rectangle with right < left stores nothing.
void scr_save(int left, int top, int right, int bottom, ScrSaved* saved) {
    const std::uint16_t* s = screen();
    saved->left = left;
    saved->top = top;
    saved->right = right;
    saved->bottom = bottom;
    int n = 0;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            if (on_screen(column, row))
                saved->cells[n++] = s[(row - 1) * SCREEN_COLUMNS + column - 1];
}

// Must walk and skip exactly as scr_save does, because `cells` holds no positions. A default
// ScrSaved has right 0 and bottom 0, so restoring it writes nothing.
void scr_restore(const ScrSaved* saved) {
    std::uint16_t* s = screen();
    int n = 0;
    for (int row = saved->top; row <= saved->bottom; ++row)
        for (int column = saved->left; column <= saved->right; ++column)
            if (on_screen(column, row)) cell(s, column, row) = saved->cells[n++];
}

void scr_fill(int left, int top, int right, int bottom, int foreground, int background) {
    std::uint16_t* s = screen();
    const std::uint8_t attr = attribute(foreground, background);
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) put_cell(s, column, row, ' ', attr);
}

void scr_frame(int left, int top, int right, int bottom, int style, int foreground,
               int background) {
    // Any style other than FRAME_DOUBLE gets the single line.
    const FrameChars& f = style == FRAME_DOUBLE ? DOUBLE_LINE : SINGLE_LINE;
    std::uint16_t* s = screen();
    const std::uint8_t attr = attribute(foreground, background);
    // Both edge loops leave out the corners, which are written last.
    for (int column = left + 1; column < right; ++column) {
        put_cell(s, column, top, f.horizontal, attr);
        put_cell(s, column, bottom, f.horizontal, attr);
    }
    for (int row = top + 1; row < bottom; ++row) {
        put_cell(s, left, row, f.vertical, attr);
        put_cell(s, right, row, f.vertical, attr);
    }
    put_cell(s, left, top, f.topLeft, attr);
    put_cell(s, right, top, f.topRight, attr);
    put_cell(s, left, bottom, f.bottomLeft, attr);
    put_cell(s, right, bottom, f.bottomRight, attr);
}

// Gives 0 for a position off the screen, instead of reading outside video memory.
std::uint16_t scr_cell(int column, int row) {
    if (!on_screen(column, row)) return 0;
    return cell(screen(), column, row);
}

// The BIOS counts from 0 and takes the row first, so both the base and the argument order change
// here.
void scr_goto(int column, int row) { bios_set_cursor(row - 1, column - 1); }

int scr_cursor_column() {
    int row = 0, column = 0;
    bios_get_cursor(&row, &column);
    return column + 1;
}

int scr_cursor_row() {
    int row = 0, column = 0;
    bios_get_cursor(&row, &column);
    return row + 1;
}

void scr_cursor_shape(ScrCursorShape shape) {
    const bool mono = scr_monochrome();
    // The adapters' underline cursors: scan lines 6-7 of 8 (colour), 11-12 of 14 (monochrome).
    const std::uint8_t normalStart = mono ? 11 : 6;
    const std::uint8_t normalEnd = mono ? 12 : 7;
    switch (shape) {
    case SCR_CURSOR_NORMAL:
        kit.shownStart = normalStart;
        kit.shownEnd = normalEnd;
        kit.shownKnown = true;
        bios_set_cursor_shape(normalStart, normalEnd);
        break;
    case SCR_CURSOR_HIDDEN:
        // The remembered shape is left alone, so SCR_CURSOR_SHOWN can bring it back.
        bios_set_cursor_shape(0x20, 0);  // start line bit 5: no cursor
        break;
    case SCR_CURSOR_SHOWN:
        // shownKnown stays false here, so until a normal cursor has been asked for, the default is
        // worked out afresh from the display mode in use.
        if (!kit.shownKnown) {
            kit.shownStart = normalStart;
            kit.shownEnd = normalEnd;
        }
        bios_set_cursor_shape(kit.shownStart, kit.shownEnd);
        break;
    }
}

std::uint16_t scr_read_key() { return bios_key_read(); }

bool scr_key_waiting() { return bios_key_ready(); }

void scr_flush_keys() { bios_key_flush(); }

// Stops at a character that has no key as well as at a refused push. The keys pushed before that
// stay in the buffer.
int scr_push_keys(const char* keys) {
    int pushed = 0;
    for (int i = 0; keys[i] != '\0'; ++i) {
        const auto key = vantor::keys::for_char(keys[i]);
        if (!key || !bios_key_push(*key)) break;
        ++pushed;
    }
    return pushed;
}

namespace {

// Paints all maxLength cells, with blanks after the text, so that characters just deleted vanish
// from the screen.
void draw_field(int column, int row, const char* text, int maxLength) {
    std::uint16_t* s = screen();
    const std::uint8_t attr = attribute(kit.foreground, kit.background);
    const int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < maxLength; ++i)
        put_cell(s, column + i, row, i < length ? static_cast<std::uint8_t>(text[i]) : ' ', attr);
}

}  // namespace

// Edits the copy in `work` and writes to `text` only on Enter, which is how Esc leaves the
// caller's text unchanged.
bool scr_line_input(char* text, int maxLength) {
    const int column = scr_cursor_column();
    const int row = scr_cursor_row();
    // The field cannot run past the right edge of the screen.
    maxLength = std::clamp(maxLength, 0, SCREEN_COLUMNS - column + 1);
    // Zero-filled, with one byte more than the widest field, so the strncpy below always leaves a
    // terminator. Initial text longer than the field is cut here.
    char work[SCREEN_COLUMNS + 1] = {};
    std::strncpy(work, text, static_cast<std::size_t>(maxLength));
    int length = static_cast<int>(std::strlen(work));
    int position = length;
    bool inserting = true;

    for (;;) {
        draw_field(column, row, work, maxLength);
        // With a full field `position` may equal maxLength, one cell too far, so the cursor is
        // held on the last cell.
        scr_goto(column + std::min(position, std::max(maxLength - 1, 0)), row);
        const std::uint16_t key = scr_read_key();
        const std::uint8_t ascii = key & 0xFF;
        // Compares the whole key word, scan code included. In the cases `continue` goes back to
        // redraw and read again, while `break` falls through to the text handling below.
        switch (key) {
        case vantor::keys::ENTER:
            std::memcpy(text, work, static_cast<std::size_t>(length) + 1);
            return true;
        case vantor::keys::ESC: return false;
        case vantor::keys::LEFT:
            if (position > 0) --position;
            continue;
        case vantor::keys::RIGHT:
            if (position < length) ++position;
            continue;
        case vantor::keys::HOME: position = 0; continue;
        case vantor::keys::END: position = length; continue;
        case vantor::keys::INS: inserting = !inserting; continue;
        case vantor::keys::BACKSPACE:
            if (position > 0) {
                // The count includes the terminator: in "ABCD" with position 2, three bytes ("CD"
                // and the zero) move to index 1 and leave "ACD".
                std::memmove(work + position - 1, work + position,
                             static_cast<std::size_t>(length - position) + 1);
                --position;
                --length;
            }
            continue;
        case vantor::keys::DEL:
            if (position < length) {
                std::memmove(work + position, work + position + 1,
                             static_cast<std::size_t>(length - position));
                --length;
            }
            continue;
        default: break;
        }
        // Printable ASCII and the code page's own letters and signs above 127 (typed as Alt
        // and the keypad, or at a UTF-8 terminal); control codes and 127 are not text.
        if (ascii < 0x20 || ascii == 0x7F) continue;
        // Overwriting at the end of the text also adds a character, so it needs the same room
        // check. Overwriting inside the text keeps the length and works in a full field.
        if (inserting || position == length) {
            if (length >= maxLength) continue;
            std::memmove(work + position + 1, work + position,
                         static_cast<std::size_t>(length - position) + 1);
            ++length;
        }
        work[position++] = static_cast<char>(ascii);
    }
}

bool scr_monochrome() { return bios_video_mode() == MONO_MODE; }
