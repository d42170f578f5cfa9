/*
 * Manages the windows and writes text into them. Each window keeps its own cells; writing changes
 * those, and draw then composes the whole screen from them, so a covered or hidden window loses
 * nothing. A handle is the number of a slot, checked by window(), while the printing calls work on
 * the active window and do nothing without one. wk_open makes the new window active and topmost,
 * and wk_close hands the active role on to a window that is still open.
 */
#include "kits/window_kit_windows.h"

#include <cstdio>
#include <cstring>

#include "kits/window_kit_errors.h"
#include "kits/window_kit_state.h"

namespace wk_internal {

// Sets the error itself, so callers just return on nullptr. Slots are used again, so a handle must
// not be kept after wk_close: it may name a newer window later.
Window* window(WkWindow handle) {
    Kit& k = kit();
    if (handle < 1 || handle > WK_MAX_WINDOWS ||
        !k.windows[static_cast<std::size_t>(handle)].open) {
        wk_set_error(WK_ERR_NO_WINDOW);
        return nullptr;
    }
    return &k.windows[static_cast<std::size_t>(handle)];
}

// The one place where inside positions are clipped. Callers may run past an edge, and what falls
// outside is dropped without touching the border.
bool put_inside(Window& w, int row, int column, std::uint8_t character, std::uint8_t attr) {
    if (row < 0 || row >= w.inside_rows() || column < 0 || column >= w.inside_columns())
        return false;
    w.at(w.top + w.inset() + row, w.left + w.inset() + column) =
        static_cast<std::uint16_t>(attr << 8 | character);
    return true;
}

}  // namespace wk_internal

using namespace wk_internal;

namespace {

struct BorderChars {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// Indexed directly by a window's border type, so the rows must stay in the order of the WK_BORDER_
// values. wk_open keeps types outside that range away from here.
constexpr BorderChars BORDERS[] = {
    {' ', ' ', ' ', ' ', ' ', ' '},       {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA}, {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
};

// Attribute in the high byte, character in the low one: 'A' (0x41) in 0x07 gives 0x0741.
std::uint16_t cell_of(std::uint8_t character, int attr) {
    return static_cast<std::uint16_t>((attr & 0xFF) << 8 | character);
}

void draw_border(Window& w) {
    if (w.border == WK_BORDER_NONE) return;
    const BorderChars& b = BORDERS[w.border];
    // Both edge loops stop short of the corners, which are set on their own at the end.
    for (int c = w.left + 1; c < w.right; ++c) {
        w.at(w.top, c) = cell_of(b.horizontal, w.borderAttr);
        w.at(w.bottom, c) = cell_of(b.horizontal, w.borderAttr);
    }
    for (int r = w.top + 1; r < w.bottom; ++r) {
        w.at(r, w.left) = cell_of(b.vertical, w.borderAttr);
        w.at(r, w.right) = cell_of(b.vertical, w.borderAttr);
    }
    w.at(w.top, w.left) = cell_of(b.topLeft, w.borderAttr);
    w.at(w.top, w.right) = cell_of(b.topRight, w.borderAttr);
    w.at(w.bottom, w.left) = cell_of(b.bottomLeft, w.borderAttr);
    w.at(w.bottom, w.right) = cell_of(b.bottomRight, w.borderAttr);
}

// Fills with the window's present text attribute, so a change made by wk_set_text_attr shows over
// the whole inside after a clear.
void clear_inside(Window& w) {
    for (int r = 0; r < w.inside_rows(); ++r)
        for (int c = 0; c < w.inside_columns(); ++c)
            put_inside(w, r, c, ' ', static_cast<std::uint8_t>(w.textAttr));
    w.cursorRow = 0;
    w.cursorColumn = 0;
}

void scroll_inside(Window& w) {
    const int rows = w.inside_rows();
    const int columns = w.inside_columns();
    const int top = w.top + w.inset();
    const int left = w.left + w.inset();
    // Runs from the top down, so each row is read before it is overwritten. A window of one row
    // skips this and is only blanked.
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < columns; ++c) w.at(top + r, left + c) = w.at(top + r + 1, left + c);
    for (int c = 0; c < columns; ++c)
        put_inside(w, rows - 1, c, ' ', static_cast<std::uint8_t>(w.textAttr));
}

// Unlike window(), leaves the error alone when there is no active window.
Window* active_window() {
    Kit& k = kit();
    if (k.active < 1) return nullptr;
    Window& w = k.windows[static_cast<std::size_t>(k.active)];
    return w.open ? &w : nullptr;
}

// Writes the text from the window's cursor on: the work of wk_print.
void print_into(Window& w, const char* text) {
    int attr = w.textAttr;
    const int rows = w.inside_rows();
    const int columns = w.inside_columns();
    for (const char* p = text; *p; ++p) {
        const auto ch = static_cast<std::uint8_t>(*p);
        // Escape, 'A' and an attribute byte switch the colour for the rest of this text; the next
        // call starts from the window's attribute again. An attribute of 0 cannot be given this
        // way, as a zero byte ends the text. An Escape without a complete sequence is dropped and
        // the characters after it print as usual.
        if (ch == 0x1B) {
            if (p[1] == 'A' && p[2] != '\0') {
                attr = static_cast<std::uint8_t>(p[2]);
                p += 2;
            }
            continue;
        }
        // Wrapping waits for the next printable character. In a window 10 wide, ten characters
        // leave the cursor at column 10 on the same row, and the eleventh moves on. A full bottom
        // row therefore does not scroll by itself, and a newline after a full row advances one
        // row, not two.
        if (ch == '\n' || (ch != '\r' && ch != '\b' && w.cursorColumn >= columns)) {
            w.cursorColumn = 0;
            if (w.cursorRow + 1 >= rows)
                scroll_inside(w);
            else
                ++w.cursorRow;
            if (ch == '\n') continue;
        }
        if (ch == '\r') {
            w.cursorColumn = 0;
        } else if (ch == '\b') {
            // Moves the cursor without erasing the cell, and stops at the left edge instead of
            // going up a row.
            if (w.cursorColumn > 0) --w.cursorColumn;
            if (w.cursorColumn >= columns) w.cursorColumn = columns - 1;
        } else {
            put_inside(w, w.cursorRow, w.cursorColumn, ch, static_cast<std::uint8_t>(attr));
            ++w.cursorColumn;
        }
    }
}

// After a full row the kept column lies one past the last cell. The screen's cursor is held on the
// last cell then, while the window keeps the true column for the wrap.
void show_cursor_of(const Window& w) {
    const int column =
        w.cursorColumn < w.inside_columns() ? w.cursorColumn : w.inside_columns() - 1;
    bios_set_cursor(w.top + w.inset() + w.cursorRow, w.left + w.inset() + column);
}

void after_print(Window& w) {
    draw();
    show_cursor_of(w);
}

}  // namespace

WkWindow wk_open(int top, int left, int bottom, int right, int borderType, int borderAttr,
                 int textAttr) {
    Kit& k = kit();
    if (!k.setUp) {
        wk_set_error(WK_ERR_NOT_SET_UP);
        return -1;
    }
    const int inset = borderType == WK_BORDER_NONE ? 0 : 1;
    // The rectangle must lie on the screen and leave at least one cell inside. With a border, rows
    // 5 to 6 are refused, as the border takes both; rows 5 to 7 leave one.
    if (borderType < WK_BORDER_NONE || borderType > WK_BORDER_BLOCK || top < 0 || left < 0 ||
        bottom >= k.rows || right >= k.columns || bottom - top + 1 <= 2 * inset ||
        right - left + 1 <= 2 * inset) {
        wk_set_error(WK_ERR_NO_ROOM);
        return -1;
    }
    WkWindow handle = -1;
    for (int i = 1; i <= WK_MAX_WINDOWS; ++i)
        if (!k.windows[static_cast<std::size_t>(i)].open) {
            handle = i;
            break;
        }
    if (handle < 0) {
        wk_set_error(WK_ERR_TOO_MANY_WINDOWS);
        return -1;
    }
    Window& w = k.windows[static_cast<std::size_t>(handle)];
    // The slot may have served an earlier window, whose shadow, hidden state and cells must not
    // carry over.
    w = Window{};
    w.open = true;
    w.top = top;
    w.left = left;
    w.bottom = bottom;
    w.right = right;
    w.border = borderType;
    w.borderAttr = borderAttr & 0xFF;
    w.textAttr = textAttr & 0xFF;
    // Has to be read before the new handle becomes the active one below; wk_close goes back to it.
    w.activeBefore = k.active;
    // The number only grows between set-ups, so a new window stands above the others and no two
    // share a place.
    w.stackPlace = k.nextStackPlace++;
    draw_border(w);
    clear_inside(w);
    k.active = handle;
    draw();
    show_cursor_of(w);
    return handle;
}

bool wk_close(WkWindow handle) {
    Window* w = window(handle);
    if (!w) return false;
    Kit& k = kit();
    w->open = false;
    // Closing a window that is not active leaves the active one as it is.
    if (k.active == handle) {
        k.active = -1;
        const WkWindow before = w->activeBefore;
        // The slot noted at opening may have been closed and taken by a newer window since. A
        // newer one has a higher place, so the comparison rejects it and the search below picks
        // the topmost open window instead.
        if (before > 0 && k.windows[static_cast<std::size_t>(before)].open &&
            k.windows[static_cast<std::size_t>(before)].stackPlace < w->stackPlace) {
            k.active = before;
        } else {
            int best = 0;
            for (int i = 1; i <= WK_MAX_WINDOWS; ++i) {
                const Window& o = k.windows[static_cast<std::size_t>(i)];
                if (o.open && o.stackPlace > best) {
                    best = o.stackPlace;
                    k.active = i;
                }
            }
        }
    }
    draw();
    place_cursor();
    return true;
}

bool wk_is_open(WkWindow handle) {
    // The lookup sets an error for a closed handle. Asking is no failure, so the earlier error is
    // put back.
    const int saved = wk_error();
    const bool open = window(handle) != nullptr;
    wk_set_error(saved);
    return open;
}

bool wk_shadow(WkWindow handle, int attr) {
    Window* w = window(handle);
    if (!w) return false;
    // Any negative value takes the shadow away.
    w->shadowAttr = attr < 0 ? -1 : attr & 0xFF;
    draw();
    return true;
}

bool wk_hide(WkWindow handle) {
    Window* w = window(handle);
    if (!w) return false;
    // A hidden window stays open and may stay active: text written meanwhile goes into its cells
    // and appears with wk_show.
    w->hidden = true;
    draw();
    return true;
}

bool wk_show(WkWindow handle) {
    Window* w = window(handle);
    if (!w) return false;
    w->hidden = false;
    draw();
    return true;
}

bool wk_hidden(WkWindow handle) {
    Window* w = window(handle);
    return w && w->hidden;
}

bool wk_border_text(WkWindow handle, bool bottomEdge, int offset, const char* text, int attr) {
    Window* w = window(handle);
    if (!w || !text) return false;
    if (w->border == WK_BORDER_NONE) return false;
    const int row = bottomEdge ? w->bottom : w->top;
    for (int i = 0; text[i] != '\0'; ++i) {
        // The offset counts from the left edge, border included, and may be negative. Only
        // positions 1 to width - 2 are written, which spares the corners.
        const int at = offset + i;
        if (at < 1) continue;
        if (at > w->width() - 2) break;
        w->at(row, w->left + at) = cell_of(static_cast<std::uint8_t>(text[i]), attr);
    }
    draw();
    return true;
}

bool wk_title(WkWindow handle, const char* text, int attr) {
    Window* w = window(handle);
    if (!w || !text) return false;
    const int length = static_cast<int>(std::strlen(text));
    // In a window 20 wide a title of 6 starts at offset 7. One of 14 in a width of 10 gets -2, so
    // its first three and last three characters are cut and the middle eight show.
    return wk_border_text(handle, false, (w->width() - length) / 2, text, attr);
}

// Changes where text goes, not the stacking: a covered window stays covered.
bool wk_activate(WkWindow handle) {
    if (!window(handle)) return false;
    kit().active = handle;
    place_cursor();
    return true;
}

WkWindow wk_active() { return active_window() ? kit().active : -1; }

int wk_inside_rows(WkWindow handle) {
    Window* w = window(handle);
    return w ? w->inside_rows() : 0;
}
int wk_inside_columns(WkWindow handle) {
    Window* w = window(handle);
    return w ? w->inside_columns() : 0;
}
// Converts without a range check, so a row outside the window gives a place outside it. The -1
// stands for a handle that is not open.
int wk_screen_row(WkWindow handle, int row) {
    Window* w = window(handle);
    return w ? w->top + w->inset() + row : -1;
}
int wk_screen_column(WkWindow handle, int column) {
    Window* w = window(handle);
    return w ? w->left + w->inset() + column : -1;
}

void wk_print(const char* text) {
    Window* w = active_window();
    if (!w || !text) return;
    print_into(*w, text);
    after_print(*w);
}

void wk_printf(const char* format, ...) {
    // Longer results are cut to 511 characters.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    wk_print(text);
}

// Pulls a position outside the window to the nearest inside cell, whereas wk_print_at ignores such
// a call.
void wk_goto(int row, int column) {
    Window* w = active_window();
    if (!w) return;
    if (row < 0) row = 0;
    if (column < 0) column = 0;
    if (row >= w->inside_rows()) row = w->inside_rows() - 1;
    if (column >= w->inside_columns()) column = w->inside_columns() - 1;
    w->cursorRow = row;
    w->cursorColumn = column;
    show_cursor_of(*w);
}

void wk_print_at(int row, int column, const char* text) {
    Window* w = active_window();
    if (!w || !text) return;
    if (row < 0 || row >= w->inside_rows() || column < 0 || column >= w->inside_columns()) return;
    w->cursorRow = row;
    w->cursorColumn = column;
    print_into(*w, text);
    after_print(*w);
}

void wk_printf_at(int row, int column, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    wk_print_at(row, column, text);
}

// Leaves the window's cursor alone and does not wrap: cells past the right edge are dropped.
void wk_repeat_at(int row, int column, char character, int count, int attr) {
    Window* w = active_window();
    if (!w) return;
    for (int i = 0; i < count; ++i)
        put_inside(*w, row, column + i, static_cast<std::uint8_t>(character),
                   static_cast<std::uint8_t>(attr));
    // Once after the loop, since each call rebuilds the whole screen.
    draw();
}

int wk_cursor_row() {
    Window* w = active_window();
    return w ? w->cursorRow : 0;
}
int wk_cursor_column() {
    Window* w = active_window();
    return w ? w->cursorColumn : 0;
}

void wk_clear() {
    Window* w = active_window();
    if (!w) return;
    clear_inside(*w);
    after_print(*w);
}

// Applies to what is written from now on; cells already there keep their attribute.
void wk_set_text_attr(int attr) {
    if (Window* w = active_window()) w->textAttr = attr & 0xFF;
}
int wk_text_attr() {
    Window* w = active_window();
    return w ? w->textAttr : 0x07;
}

// Reads the window's own cells, so the answer is the same when it is covered or hidden. Gives 0
// outside the inside or for a handle that is not open.
unsigned wk_window_cell(WkWindow handle, int row, int column) {
    Window* w = window(handle);
    if (!w || row < 0 || row >= w->inside_rows() || column < 0 || column >= w->inside_columns())
        return 0;
    return w->at(w->top + w->inset() + row, w->left + w->inset() + column);
}
