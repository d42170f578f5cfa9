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

}  // namespace vantor
