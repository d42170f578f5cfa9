// The window kit's windows: opening and closing, borders, shadows, titles and border texts,
// hiding and showing, the active window and printing into it.
#pragma once
#include <cstdarg>

// Border types: the lines of the top and bottom edges and of the sides.
enum WkBorder : int {
    WK_BORDER_NONE = 0,
    WK_BORDER_SINGLE = 1,
    WK_BORDER_DOUBLE = 2,
    WK_BORDER_DOUBLE_TOP_SINGLE_SIDES = 3,  // double top and bottom lines, single sides
    WK_BORDER_SINGLE_TOP_DOUBLE_SIDES = 4,  // single top and bottom lines, double sides
    WK_BORDER_BLOCK = 5,                    // solid block characters all round
};

// A window handle: 1 and up; -1 when a call failed.
using WkWindow = int;
inline constexpr int WK_MAX_WINDOWS = 40;

// Opens a window over the screen rectangle (the border included), on top of every other one,
// cleared in its text attribute, and makes it active. Without a border the rectangle is all
// inside. -1 when it does not fit on the screen (WK_ERR_NO_ROOM), is too small to have an
// inside, or WK_MAX_WINDOWS are open.
WkWindow wk_open(int top, int left, int bottom, int right, int borderType, int borderAttr,
                 int textAttr);
// Closes it; when it was active, the window that was active when it opened becomes active again
// (or else the topmost open one).
bool wk_close(WkWindow window);
bool wk_is_open(WkWindow window);

// A shadow of the given attribute on the two columns right of the window and the row below it
// (the characters there stay, their attribute changes); -1 takes it away.
bool wk_shadow(WkWindow window, int attr);
// Hiding takes the window off the screen and keeps its content; showing puts it back in its
// place among the others.
bool wk_hide(WkWindow window);
bool wk_show(WkWindow window);
bool wk_hidden(WkWindow window);

// Texts on the border: a title centred on the top edge, or any text at an offset from the
// border's left corner on the top or bottom edge. Cut at the corner.
bool wk_title(WkWindow window, const char* text, int attr);
bool wk_border_text(WkWindow window, bool bottomEdge, int offset, const char* text, int attr);

bool wk_activate(WkWindow window);
WkWindow wk_active();  // -1 when none is open

// Geometry of a window: its screen rectangle with the border, and the size of its inside.
int wk_inside_rows(WkWindow window);
int wk_inside_columns(WkWindow window);
int wk_screen_row(WkWindow window, int row);        // screen row of an inside row
int wk_screen_column(WkWindow window, int column);  // screen column of an inside column

// ---- printing into the active window ----
// Characters go at the window's cursor in its text attribute and the cursor moves on. "\033A"
// followed by a byte switches the attribute to that byte until the end of the call. \n goes to
// the start of the next row, \r to the start of the row, \b one column back; a full row goes on
// in the next and the inside scrolls up from its last row. Nothing is written outside the
// window's inside. The screen's cursor follows the window's.
void wk_print(const char* text);
void wk_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void wk_print_at(int row, int column, const char* text);
void wk_printf_at(int row, int column, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// `count` copies of a character from (row, column) on in the given attribute; the cursor stays.
void wk_repeat_at(int row, int column, char character, int count, int attr);
void wk_goto(int row, int column);
int wk_cursor_row();
int wk_cursor_column();
// The inside filled with blanks in the text attribute; the cursor to (0, 0).
void wk_clear();
// The active window's text attribute from now on (what its prints and clears start with).
void wk_set_text_attr(int attr);
int wk_text_attr();

// The cell (character low, attribute high) at an inside position of a window, as the window
// holds it whether shown or not; 0 outside.
unsigned wk_window_cell(WkWindow window, int row, int column);
