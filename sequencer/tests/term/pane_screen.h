// A tmux pane read back as cells: the characters of each row and the colours they were drawn
// in, counted as the sequencer counts its screen (columns and rows from 1), so a test can look
// at "column 41, row 13" instead of searching the whole text.
#pragma once
#include <string>
#include <vector>

// Colours in the PC's text-mode numbering (1 = blue, 4 = red, 14 = yellow), so that what the
// terminal shows compares directly with the program's attributes. -1: the terminal's default.
struct PaneCell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
};

struct PaneScreen {
    std::vector<std::vector<PaneCell>> rows;
};

// Parses `capture-pane -p` output, with (-e) or without SGR sequences. Attributes carry over
// from one line to the next, as tmux writes them only where they change.
PaneScreen parse_pane(const std::string& captured);

// `count` characters from (column, row) as UTF-8; blanks past the end of what tmux gave.
std::string pane_text(const PaneScreen& screen, int column, int row, int count);
// The cell at (column, row); a blank in default colours outside the captured text.
PaneCell pane_cell(const PaneScreen& screen, int column, int row);
// The last row holding something other than blanks, as UTF-8 without trailing blanks.
std::string last_written_row(const PaneScreen& screen);
