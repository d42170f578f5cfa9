/*
 * Drives a bar menu as nested key loops. wk_menu_run opens the bar and reads its keys; carry_out
 * either runs an item's routine or descends into run_pull_down, which opens its own window and
 * loops until an Outcome ends it. That Outcome travels back up the nested calls, each pull-down
 * closing its window on the way, and the bar then decides what to open or run next. What an
 * Outcome cannot hold, such as the item waiting to run, lies in the shared `run`, which
 * wk_menu_run saves and restores so that a routine can start another menu.
 */
#include "kits/window_kit_menus.h"

#include <cctype>
#include <cstring>

#include "kits/window_kit_errors.h"
#include "kits/window_kit_keys.h"
#include "kits/window_kit_windows.h"

namespace {

// How a pull-down menu ended, for the menu that opened it.
enum class Outcome {
    stay,      // go on in the menu that carried the item out
    back,      // Esc: the pull-down is closed, its opener goes on
    closeAll,  // a close-first item waits to run with every pull-down closed
    left,      // Left or Right in a pull-down under the bar: open the neighbour's
    right,
    openOther,  // a hot key of another bar item: open that one
    failed,     // a window could not be opened; the error is set
};

// Holds pointers into the caller's menus, not copies, so the items must stay in place until the
// menu has ended.
struct MenuRun {
    const WkMenu* bar = nullptr;
    const WkMenuItem* pendingItem = nullptr;  // for closeAll
    int otherBarItem = -1;                    // for openOther
    int itemId = 0;
};
MenuRun run;

bool selectable(const WkMenuItem& item) { return !(item.flags & WK_ITEM_DIMMED); }

// Gives -1 for an empty menu or one with every item dimmed. Both loops test for that before they
// open a window, so their `selected` is a usable index from the start.
int first_selectable(const WkMenu* menu) {
    for (int i = 0; i < menu->count; ++i)
        if (selectable(menu->items[i])) return i;
    return -1;
}

// The next selectable item in a direction, round the end.
int step(const WkMenu* menu, int from, int direction) {
    for (int n = 1; n <= menu->count; ++n) {
        // The remainder of a negative number is negative in C++, hence the second addition. With 4
        // items, from 0 and direction -1, the first try is (-1 + 4) % 4 = 3. The last try, n =
        // count, is `from` itself.
        const int i = ((from + direction * n) % menu->count + menu->count) % menu->count;
        if (selectable(menu->items[i])) return i;
    }
    return from;
}

int letter_item(const WkMenu* menu, std::uint16_t key) {
    const int ch = key & 0xFF;
    // Keys without an ASCII byte, such as the arrows, have 0 in the low byte and match no letter.
    if (ch == 0 || !std::isalnum(ch)) return -1;
    for (int i = 0; i < menu->count; ++i) {
        const WkMenuItem& item = menu->items[i];
        if (item.letter && selectable(item) &&
            std::toupper(static_cast<unsigned char>(item.letter)) == std::toupper(ch))
            return i;
    }
    return -1;
}

// Searches depth first, so an item's own key is tried before those in its submenu, and the first
// match in menu order wins. The submenus must not lead back to a menu above them, or a key without
// a match would recurse without end.
const WkMenuItem* hot_item(const WkMenu* menu, std::uint16_t key) {
    if (key == 0 || !menu) return nullptr;
    for (int i = 0; i < menu->count; ++i) {
        const WkMenuItem& item = menu->items[i];
        if (item.hotKey == key && selectable(item)) return &item;
        if (const WkMenuItem* inner = hot_item(item.submenu, key)) return inner;
    }
    return nullptr;
}

// Compares addresses, not contents: an item found inside a pull-down gives -1, which tells the
// callers that it does not stand on the bar.
int bar_index(const WkMenuItem* item) {
    for (int i = 0; i < run.bar->count; ++i)
        if (&run.bar->items[i] == item) return i;
    return -1;
}

void draw_items(WkWindow window, const WkMenu* menu, int selected) {
    // The writing calls below go to the active window, and a pull-down or a routine may have made
    // another one active since the last drawing.
    wk_activate(window);
    for (int i = 0; i < menu->count; ++i) {
        const WkMenuItem& item = menu->items[i];
        const int attr = !selectable(item) ? menu->dimAttr
                         : i == selected   ? menu->selectAttr
                                           : menu->textAttr;
        const int length = static_cast<int>(std::strlen(item.text));
        for (int c = 0; c < length; ++c) wk_repeat_at(item.row, item.column + c, ' ', 1, attr);
        wk_printf_at(item.row, item.column, "\033A%c%s", attr, item.text);
        // The search respects case while letter_item does not, so the mark goes to the first exact
        // match in the text. The selected item gets no mark, to keep its bar in one colour.
        const char* mark = item.letter ? std::strchr(item.text, item.letter) : nullptr;
        if (mark && selectable(item) && i != selected)
            wk_repeat_at(item.row, item.column + static_cast<int>(mark - item.text), *mark, 1,
                         menu->letterAttr);
    }
}

// The outer identifier is put back afterwards, so a routine that itself leads to another item's
// routine finds its own identifier again when that one returns.
void run_routine(const WkMenuItem& item) {
    const int outer = run.itemId;
    run.itemId = item.id;
    item.routine();
    run.itemId = outer;
}

Outcome run_pull_down(const WkMenu* menu);

// Carries out an item of a pull-down or of the bar.
Outcome carry_out(const WkMenuItem& item) {
    if (item.routine) {
        if (item.flags & WK_ITEM_CLOSE_FIRST) {
            // The routine cannot run here, with the pull-downs above still open. The item is
            // parked, closeAll unwinds them, and wk_menu_run runs it at the end.
            run.pendingItem = &item;
            return Outcome::closeAll;
        }
        run_routine(item);
        return Outcome::stay;
    }
    // Reached only without a routine: an item that has both runs the routine and its submenu is
    // not opened.
    if (item.submenu) return run_pull_down(item.submenu);
    return Outcome::stay;
}

WkWindow open_menu_window(const WkMenu* menu) {
    const WkWindow w = wk_open(menu->top, menu->left, menu->bottom, menu->right, menu->borderType,
                               menu->borderAttr, menu->textAttr);
    if (w >= 0 && menu->shadowAttr >= 0) wk_shadow(w, menu->shadowAttr);
    return w;
}

// Returns for any outcome but `stay`, after closing its own window, so nested pull-downs disappear
// from the innermost outwards.
Outcome run_pull_down(const WkMenu* menu) {
    if (first_selectable(menu) < 0) {
        wk_set_error(WK_ERR_NO_ITEMS);
        return Outcome::failed;
    }
    const WkWindow window = open_menu_window(menu);
    if (window < 0) return Outcome::failed;
    int selected = first_selectable(menu);
    for (;;) {
        draw_items(window, menu, selected);
        const std::uint16_t key = wk_read_key();
        Outcome outcome = Outcome::stay;
        if (key == WK_KEY_ESC) {
            outcome = Outcome::back;
        } else if (key == WK_KEY_UP || key == WK_KEY_DOWN) {
            selected = step(menu, selected, key == WK_KEY_UP ? -1 : 1);
            continue;
        } else if (key == WK_KEY_HOME || key == WK_KEY_END) {
            // Starts one place outside the wanted end so that the end item itself is tried first.
            // With 5 items, Home goes from -1 forward to 0, and End from 0 backward to 4; dimmed
            // items there are passed over.
            selected = step(menu, key == WK_KEY_HOME ? -1 : 0, key == WK_KEY_HOME ? 1 : -1);
            continue;
        } else if (key == WK_KEY_LEFT || key == WK_KEY_RIGHT) {
            outcome = key == WK_KEY_LEFT ? Outcome::left : Outcome::right;
        } else if (key == WK_KEY_ENTER) {
            outcome = carry_out(menu->items[selected]);
            // Esc in a nested pull-down closes that one alone. Passing `back` on would close this
            // one too.
            if (outcome == Outcome::back) outcome = Outcome::stay;
        } else if (const WkMenuItem* hot = hot_item(run.bar, key)) {
            // The search covers the whole bar, and comes before the quick-select letters, so a hot
            // key that is also a letter counts as the hot key.
            const int onBar = bar_index(hot);
            if (onBar >= 0 && hot->submenu) {
                // Another bar item's pull-down must not open on top of this one, so this one
                // closes first and the bar opens the other.
                run.otherBarItem = onBar;
                outcome = Outcome::openOther;
            } else {
                outcome = carry_out(*hot);
                if (outcome == Outcome::back) outcome = Outcome::stay;
            }
        } else if (const int i = letter_item(menu, key); i >= 0) {
            selected = i;
            // Shows the new selection before the routine or the submenu takes over.
            draw_items(window, menu, selected);
            outcome = carry_out(menu->items[selected]);
            if (outcome == Outcome::back) outcome = Outcome::stay;
        } else {
            wk_beep();
            continue;
        }
        if (outcome == Outcome::stay) continue;
        wk_close(window);
        return outcome;
    }
}

}  // namespace

int wk_menu_run(const WkMenu* bar) {
    if (!bar || first_selectable(bar) < 0) {
        wk_set_error(WK_ERR_NO_ITEMS);
        return WK_ERR_NO_ITEMS;
    }
    // A routine may call wk_menu_run while a menu is already running. Each way out below puts this
    // copy back, so the outer menu finds its bar and item identifier unchanged.
    const MenuRun outer = run;
    run = MenuRun{};
    run.bar = bar;
    const WkWindow window = open_menu_window(bar);
    if (window < 0) {
        run = outer;
        return wk_error();
    }
    int selected = first_selectable(bar);
    int openNext = -1;  // a bar item whose pull-down opens without a key
    for (;;) {
        draw_items(window, bar, selected);
        Outcome outcome = Outcome::stay;
        if (openNext >= 0) {
            // Set by the previous round's outcome: the neighbour or the hot key's bar item opens
            // at once, without waiting for a key.
            selected = openNext;
            openNext = -1;
            draw_items(window, bar, selected);
            outcome = carry_out(bar->items[selected]);
        } else {
            const std::uint16_t key = wk_read_key();
            if (key == WK_KEY_ESC) {
                if (!wk_escape_checking()) continue;
                wk_close(window);
                run = outer;
                wk_set_error(WK_ERR_ESCAPE);
                return WK_ERR_ESCAPE;
            }
            if (key == WK_KEY_LEFT || key == WK_KEY_RIGHT) {
                selected = step(bar, selected, key == WK_KEY_LEFT ? -1 : 1);
                continue;
            }
            if (key == WK_KEY_ENTER || key == WK_KEY_DOWN) {
                outcome = carry_out(bar->items[selected]);
            } else if (const WkMenuItem* hot = hot_item(bar, key)) {
                const int onBar = bar_index(hot);
                // An item from inside a pull-down leaves the bar's selection where it was and is
                // carried out without opening that pull-down.
                if (onBar >= 0) selected = onBar;
                draw_items(window, bar, selected);
                outcome = carry_out(*hot);
            } else if (const int i = letter_item(bar, key); i >= 0) {
                selected = i;
                draw_items(window, bar, selected);
                outcome = carry_out(bar->items[selected]);
            } else {
                wk_beep();
                continue;
            }
        }
        switch (outcome) {
        case Outcome::left:
        case Outcome::right:
            selected = step(bar, selected, outcome == Outcome::left ? -1 : 1);
            // Leaving a pull-down sideways opens the next one straight away; on the bar itself the
            // arrows only move the selection.
            openNext = selected;
            break;
        case Outcome::openOther: openNext = run.otherBarItem; break;
        case Outcome::closeAll:
            if (const WkMenuItem* item = run.pendingItem) {
                // The pull-downs have closed themselves by now, while the bar's window stays open.
                // The pointer is cleared first so that the item runs once.
                run.pendingItem = nullptr;
                run_routine(*item);
            }
            break;
        case Outcome::failed: {
            // The error is read before the clean-up and set again after it, so the caller finds
            // the failure's own code.
            const int error = wk_error();
            wk_close(window);
            run = outer;
            wk_set_error(error);
            return error;
        }
        case Outcome::stay:
        case Outcome::back: break;
        }
    }
}

int wk_menu_item_id() { return run.itemId; }
