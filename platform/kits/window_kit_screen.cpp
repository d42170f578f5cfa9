/*
 * Holds the kit's one shared state and turns it into the picture on the screen. draw builds a
 * frame from the ground taken by wk_setup, lays the shown windows over it in stacking order and
 * copies the result to video memory. wk_setup has to succeed first: until then draw does nothing
 * and saving or restoring the screen is refused. Saving and restoring work on video memory
 * directly and leave the windows' own cells alone.
 */
#include "kits/window_kit_screen.h"

#include <algorithm>

#include "kits/window_kit_errors.h"
#include "kits/window_kit_state.h"

namespace wk_internal {

Kit& kit() {
    // Created at the first call, so it exists whichever part of the kit asks first.
    static Kit k;
    return k;
}

namespace {

// Changes the attribute and keeps the character, so the text under a shadow stays readable: cell
// 0x0741 with attribute 0x08 becomes 0x0841. Places off the screen are skipped, since a shadow
// reaches beyond its window.
void put_shadow(std::uint16_t* screen, int row, int column, int attr) {
    Kit& k = kit();
    if (row < 0 || row >= k.rows || column < 0 || column >= k.columns) return;
    std::uint16_t& cell = screen[row * k.columns + column];
    cell = static_cast<std::uint16_t>((attr & 0xFF) << 8 | (cell & 0xFF));
}

}  // namespace

void draw() {
    Kit& k = kit();
    if (!k.setUp) return;
    // Composed here and copied in one piece, so that covered windows do not flash through on the
    // screen.
    static std::array<std::uint16_t, SCREEN_ROWS * SCREEN_COLUMNS> frame;
    frame = k.ground;
    std::array<const Window*, WK_MAX_WINDOWS> order{};
    int n = 0;
    for (const Window& w : k.windows)
        if (w.open && !w.hidden) order[static_cast<std::size_t>(n++)] = &w;
    // Lowest place first: a later window overwrites the earlier ones where they overlap.
    std::sort(order.begin(), order.begin() + n,
              [](const Window* a, const Window* b) { return a->stackPlace < b->stackPlace; });
    for (int i = 0; i < n; ++i) {
        const Window& w = *order[static_cast<std::size_t>(i)];
        for (int r = w.top; r <= w.bottom; ++r)
            for (int c = w.left; c <= w.right; ++c)
                frame[static_cast<std::size_t>(r * k.columns + c)] =
                    w.cells[static_cast<std::size_t>((r - w.top) * w.width() + (c - w.left))];
        // Laid right after its own window, so it falls on the windows below and is covered by
        // those above. For rows 2 to 5 and columns 10 to 20, the right strip is rows 3 to 6 in
        // columns 21 and 22, the lower strip row 6 from column 12 to 20.
        if (w.shadowAttr >= 0) {
            for (int r = w.top + 1; r <= w.bottom + 1; ++r)
                for (int c = w.right + 1; c <= w.right + 2; ++c)
                    put_shadow(frame.data(), r, c, w.shadowAttr);
            for (int c = w.left + 2; c <= w.right; ++c)
                put_shadow(frame.data(), w.bottom + 1, c, w.shadowAttr);
        }
    }
    std::copy(frame.begin(), frame.end(), k.video);
}

// Adds the window's corner and its border to the inside position. Without an open active window
// the cursor stays where it is.
void place_cursor() {
    Kit& k = kit();
    Window* w = k.active > 0 && k.active <= WK_MAX_WINDOWS ? &k.windows[k.active] : nullptr;
    if (!w || !w->open) return;
    bios_set_cursor(w->top + w->inset() + w->cursorRow, w->left + w->inset() + w->cursorColumn);
}

}  // namespace wk_internal

using namespace wk_internal;

namespace {

constexpr std::uint8_t MONO_MODE = 7;

// The shape's lines depend on the video mode. The state is also noted in the kit, where
// wk_save_screen picks it up.
void set_cursor_visible(bool shown) {
    const bool mono = bios_video_mode() == MONO_MODE;
    if (shown)
        bios_set_cursor_shape(mono ? 11 : 6, mono ? 12 : 7);
    else
        bios_set_cursor_shape(0x20, 0);
    kit().cursorShown = shown;
}

}  // namespace

int wk_video_adapter() {
    return bios_video_mode() == MONO_MODE ? WK_ADAPTER_VGA_MONO : WK_ADAPTER_VGA_COLOUR;
}

bool wk_adapter_monochrome(int adapter) {
    return adapter == WK_ADAPTER_MDA || adapter == WK_ADAPTER_EGA_MONO ||
           adapter == WK_ADAPTER_MCGA_MONO || adapter == WK_ADAPTER_VGA_MONO;
}

bool wk_setup() {
    Kit& k = kit();
    k.video = video_memory(bios_video_mode() == MONO_MODE ? 0xB000 : 0xB800);
    if (!k.video) {
        k.setUp = false;
        wk_set_error(WK_ERR_NOT_SET_UP);
        return false;
    }
    k.rows = SCREEN_ROWS;
    k.columns = SCREEN_COLUMNS;
    // Whatever shows at this moment becomes the ground, including windows still on the screen when
    // the kit is set up a second time.
    std::copy(k.video, k.video + k.ground.size(), k.ground.begin());
    for (Window& w : k.windows) w.open = false;
    k.active = -1;
    k.nextStackPlace = 1;
    k.setUp = true;
    return true;
}

bool wk_is_set_up() { return kit().setUp; }
int wk_screen_rows() { return kit().rows; }
int wk_screen_columns() { return kit().columns; }
std::uint16_t* wk_video() { return kit().setUp ? kit().video : nullptr; }
void wk_set_snow_free(bool on) { kit().snowFree = on; }
bool wk_snow_free() { return kit().snowFree; }

// A null `saved` is refused with the same error as a kit that is not set up.
bool wk_save_screen(WkSavedScreen* saved) {
    Kit& k = kit();
    if (!k.setUp || !saved) {
        wk_set_error(WK_ERR_NOT_SET_UP);
        return false;
    }
    std::copy(k.video, k.video + SCREEN_ROWS * SCREEN_COLUMNS, saved->cells);
    bios_get_cursor(&saved->cursorRow, &saved->cursorColumn);
    saved->cursorShown = k.cursorShown;
    saved->valid = true;
    return true;
}

void wk_restore_screen(const WkSavedScreen* saved) {
    Kit& k = kit();
    // `valid` is set by wk_save_screen, so a record that was never filled leaves the screen
    // untouched.
    if (!k.setUp || !saved || !saved->valid) return;
    std::copy(saved->cells, saved->cells + SCREEN_ROWS * SCREEN_COLUMNS, k.video);
    bios_set_cursor(saved->cursorRow, saved->cursorColumn);
    // Goes through the common helper so that the kit's own note of the visibility follows the
    // screen.
    set_cursor_visible(saved->cursorShown);
}

void wk_cursor_hide() { set_cursor_visible(false); }
void wk_cursor_show() { set_cursor_visible(true); }
bool wk_cursor_shown() { return kit().cursorShown; }
