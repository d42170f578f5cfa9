#include "screen/text_attribute.h"

#include <array>

namespace vantor {

CellLook colour_cell_look(std::uint8_t attribute) {
    CellLook look;
    look.foreground = attribute & 0x0F;
    look.background = (attribute >> 4) & 0x07;
    look.blink = (attribute & 0x80) != 0;
    return look;
}

CellLook mono_cell_look(std::uint8_t attribute) {
    // The monochrome adapter decodes the two colour fields as patterns, not colours:
    // background 7 with foreground 0 is reverse video, foreground 1 underline, black on black
    // (or white on white) invisible, anything else green-on-black normal; bit 3 is intensity.
    CellLook look;
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    const bool bright = (attribute & 0x08) != 0;
    look.blink = (attribute & 0x80) != 0;
    if (background == 7 && foreground == 0) {
        look.foreground = 0;
        look.background = 7;
    } else if ((foreground == 0 && background == 0) || (foreground == 7 && background == 7)) {
        look.foreground = 0;
        look.background = 0;
        look.hidden = true;
    } else {
        look.foreground = bright ? 15 : 7;
        look.background = 0;
        look.underline = foreground == 1;
    }
    return look;
}

int terminal_colour(int adapterColour) {
    // Adapter bits are intensity, red, green, blue; the terminal's low three bits are blue,
    // green, red: swap red and blue.
    static constexpr std::array<int, 8> ANSI = {0, 4, 2, 6, 1, 5, 3, 7};
    return ANSI[adapterColour & 7] + ((adapterColour & 8) ? 8 : 0);
}

namespace {

// Pair 0 is the terminal's own default colours and cannot be set, so an 8-colour terminal with
// its usual 64 pairs has 63 to give: black on black, the one combination that shows nothing,
// is drawn invisible with grey on black's pair instead.
bool black_on_black(int foreground, int background) {
    return background == 0 && (foreground & 7) == 0;
}

}  // namespace

TerminalLook terminal_look(const CellLook& look, int colours) {
    TerminalLook t;
    const int foreground = look.hidden ? look.background : look.foreground;
    t.blink = look.blink;
    t.underline = look.underline;
    if (colours == 16) {
        t.pair = 1 + look.background * 16 + foreground;
    } else if (colours == 8) {
        t.bold = (foreground & 8) != 0;
        if (black_on_black(foreground, look.background)) {
            t.pair = 7;
            t.invisible = true;
            t.bold = false;
        } else {
            t.pair = look.background * 8 + (foreground & 7);
        }
    } else {
        t.bold = (foreground & 8) != 0 && !look.hidden;
        t.reverse = look.background != 0;
        t.invisible = look.hidden;
    }
    return t;
}

int colour_pairs_needed(int colours) {
    if (colours == 16) return 1 + 8 * 16;
    if (colours == 8) return 8 * 8;
    return 0;
}

bool colour_pair_colours(int pair, int colours, int* foreground, int* background) {
    int fg = 0;
    int bg = 0;
    if (colours == 16 && pair >= 1 && pair <= 8 * 16) {
        fg = (pair - 1) % 16;
        bg = (pair - 1) / 16;
    } else if (colours == 8 && pair >= 1 && pair < 8 * 8) {
        fg = pair % 8;
        bg = pair / 8;
    } else {
        return false;
    }
    *foreground = terminal_colour(fg);
    *background = terminal_colour(bg);
    return true;
}

}  // namespace vantor
