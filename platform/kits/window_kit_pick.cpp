/*
 * Shows a scrolling list in a window of its own and loops over keys until an item is chosen or Esc
 * is pressed. Each round first moves `first` so that `selected` lies in view, then draws the
 * visible rows and waits for a key that changes `selected`. The window is closed at the single
 * exit below the loop, with `chosen` still -1 unless Enter set it.
 */
#include "kits/window_kit_pick.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kits/window_kit_errors.h"
#include "kits/window_kit_keys.h"
#include "kits/window_kit_windows.h"

namespace {

void draw_list(const char* const* items, int count, int first, int selected, int rows, int columns,
               const WkPickStyle& style) {
    for (int r = 0; r < rows; ++r) {
        const int i = first + r;
        const int attr = i == selected ? style.selectAttr : style.itemAttr;
        // Blanks the full row first, so the selection bar spans the window and nothing of a longer
        // item remains. Rows past the last item take the plain attribute.
        wk_repeat_at(r, 0, ' ', columns, i < count ? attr : style.itemAttr);
        // The precision cuts an item at the window's width; a longer text would wrap into the next
        // row.
        if (i < count) wk_printf_at(r, 0, "\033A%c%.*s", attr, columns, items[i]);
    }
    wk_goto(selected - first, 0);
}

}  // namespace

int wk_pick(int top, int left, int bottom, int right, const char* const* items, int count,
            int preselected, const WkPickStyle* given) {
    const WkPickStyle style = given ? *given : WkPickStyle{};
    if (!items || count <= 0) {
        wk_set_error(WK_ERR_NO_ITEMS);
        return -1;
    }
    if (right <= 0) {
        int longest = 1;
        for (int i = 0; i < count; ++i)
            longest = std::max(longest, static_cast<int>(std::strlen(items[i])));
        // With left 10, a longest item of 5 and a border, right becomes 16: 7 columns, 5 of them
        // inside. Without a border it becomes 14, exactly 5 columns.
        right = left + longest + (style.borderType ? 1 : -1);
    }
    const WkWindow window =
        wk_open(top, left, bottom, right, style.borderType, style.borderAttr, style.itemAttr);
    if (window < 0) return -1;
    if (style.shadowAttr >= 0) wk_shadow(window, style.shadowAttr);
    if (style.title) wk_title(window, style.title, style.titleAttr);
    const int rows = wk_inside_rows(window);
    const int columns = wk_inside_columns(window);
    int selected = preselected >= 0 && preselected < count ? preselected : 0;
    // A preselected item below the first page starts on the bottom row: with 5 rows and item 7,
    // first is 3 and items 3 to 7 show.
    int first = selected >= rows ? selected - rows + 1 : 0;
    int chosen = -1;
    for (;;) {
        if (selected < first) first = selected;
        if (selected >= first + rows) first = selected - rows + 1;
        // A hot key's routine can run inside wk_read_key and leave another window active, so this
        // is renewed before each drawing.
        wk_activate(window);
        draw_list(items, count, first, selected, rows, columns, style);
        const std::uint16_t key = wk_read_key();
        const int ch = key & 0xFF;
        if (key == WK_KEY_ENTER) {
            chosen = selected;
            break;
        }
        if (key == WK_KEY_ESC) {
            wk_set_error(WK_ERR_ESCAPE);
            break;
        }
        if (key == WK_KEY_UP) {
            selected = selected > 0 ? selected - 1 : count - 1;
        } else if (key == WK_KEY_DOWN) {
            selected = selected + 1 < count ? selected + 1 : 0;
        } else if (key == WK_KEY_PGUP) {
            selected = std::max(0, selected - rows);
        } else if (key == WK_KEY_PGDN) {
            selected = std::min(count - 1, selected + rows);
        } else if (key == WK_KEY_HOME) {
            selected = 0;
        } else if (key == WK_KEY_END) {
            selected = count - 1;
        } else if (std::isalnum(ch)) {
            int found = -1;
            // Starts after the selected item and comes round to it last, so pressing the same
            // letter again walks through the items that share it. Leading blanks are skipped and
            // case is ignored.
            for (int n = 1; n <= count && found < 0; ++n) {
                const int i = (selected + n) % count;
                const char* text = items[i];
                while (*text == ' ') ++text;
                if (std::toupper(static_cast<unsigned char>(*text)) == std::toupper(ch)) found = i;
            }
            if (found >= 0)
                selected = found;
            else
                wk_beep();
        } else {
            wk_beep();
        }
    }
    wk_close(window);
    return chosen;
}
