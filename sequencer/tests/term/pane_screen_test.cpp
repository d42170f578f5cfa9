// The pane reader the terminal tests rely on: columns counted in characters (box characters
// are three bytes each), colours turned from the terminal's order into the PC's, attributes
// carried over line ends as tmux writes them, and blanks where tmux left a line's end out.
#include <gtest/gtest.h>

#include "pane_screen.h"

namespace {

// A sequence as a failure message can show it.
std::string printable(const std::string& sgr) {
    std::string out;
    for (char c : sgr) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return out;
}

TEST(PaneScreen, CountsColumnsInCharacters) {
    const PaneScreen s = parse_pane("\u2554\u2550\u2557 ab\n\u2551x\n");
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(pane_text(s, 1, 1, 3), "\u2554\u2550\u2557");
    EXPECT_EQ(pane_text(s, 5, 1, 2), "ab");
    EXPECT_EQ(pane_text(s, 2, 2, 1), "x");
    EXPECT_EQ(pane_text(s, 2, 2, 4), "x   ");  // past the end: blanks
    EXPECT_EQ(pane_text(s, 1, 9, 2), "  ");    // past the last row too
    EXPECT_EQ(last_written_row(s), "\u2551x");
    EXPECT_EQ(last_written_row(parse_pane("top\n   \n\n")), "top");
}

TEST(PaneScreen, ColoursInThePcNumbering) {
    struct Case {
        const char* sgr;
        int fg, bg;
    };
    const Case cases[] = {
        {"", -1, -1},
        {"\x1b[34m\x1b[41m", 1, 4},   // blue on red
        {"\x1b[33;46m", 6, 3},        // brown on cyan, in one sequence
        {"\x1b[93m\x1b[44m", 14, 1},  // bright yellow on blue
        {"\x1b[1m\x1b[33m", 14, -1},  // bold brightens a basic colour
        {"\x1b[1;93m", 14, -1},       // and leaves a bright one as it is
        {"\x1b[38;5;12m\x1b[48;5;7m", 9, 7},
        {"\x1b[38;2;1;2;3m", 1000, -1},
        {"\x1b[31;47m\x1b[0m", -1, -1},
        {"\x1b[31;47m\x1b[39;49m", -1, -1},
        {"\x1b[31;47m\x1b[m", -1, -1},  // an empty parameter is 0
    };
    for (const Case& c : cases) {
        const PaneCell cell = pane_cell(parse_pane(std::string(c.sgr) + "X"), 1, 1);
        EXPECT_EQ(cell.ch, U'X') << printable(c.sgr);
        EXPECT_EQ(cell.fg, c.fg) << printable(c.sgr);
        EXPECT_EQ(cell.bg, c.bg) << printable(c.sgr);
    }
}

TEST(PaneScreen, AttributesCarryOverLineEnds) {
    const PaneScreen s = parse_pane("\x1b[36m\u2554\x1b[93mA\n\u2551\x1b[36m\u2551\n");
    EXPECT_EQ(pane_cell(s, 1, 1).fg, 3);
    EXPECT_EQ(pane_cell(s, 2, 1).fg, 14);
    EXPECT_EQ(pane_cell(s, 1, 2).fg, 14);  // no sequence at the line's start: as before
    EXPECT_EQ(pane_cell(s, 2, 2).fg, 3);
    EXPECT_EQ(pane_text(s, 1, 2, 2), "\u2551\u2551");
}

}  // namespace
