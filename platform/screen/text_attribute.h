// What a text attribute byte means on the display: colour adapters take the low nibble as the
// foreground colour and bits 4-6 as the background, with bit 7 blinking the character (the BIOS
// default, which leaves 8 background colours); the monochrome adapter knows only normal,
// bright, underlined, reverse and invisible.
#pragma once
#include <cstdint>

namespace vantor {

// The adapter's colour numbers (IRGB): 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8-15 their bright forms.
struct CellLook {
    int foreground = 7;  // 0-15, adapter numbering
    int background = 0;  // 0-7
    bool blink = false;
    bool underline = false;
    bool hidden = false;  // drawn in the background colour
};

CellLook colour_cell_look(std::uint8_t attribute);
CellLook mono_cell_look(std::uint8_t attribute);

// The terminal's (ANSI) colour number for an adapter colour: the same eight colours in the
// order black, red, green, yellow, blue, magenta, cyan, white, and +8 for the bright ones.
int terminal_colour(int adapterColour);

// How a cell is drawn on a terminal of `colours` colours (16, 8, or 0 for none) with colour
// pairs numbered as colour_pair_colours() sets them up: bright foregrounds are bold where the
// terminal lacks them, a coloured background is reverse video where it has no colours at all.
struct TerminalLook {
    int pair = 0;  // 0: the terminal's default colours
    bool bold = false;
    bool reverse = false;
    bool blink = false;
    bool underline = false;
    bool invisible = false;
};
TerminalLook terminal_look(const CellLook& look, int colours);

// The pairs a terminal of `colours` colours needs: how many (highest number + 1), and the
// terminal colours of each (foreground, background); false for a number that is not used.
int colour_pairs_needed(int colours);
bool colour_pair_colours(int pair, int colours, int* foreground, int* background);

}  // namespace vantor
