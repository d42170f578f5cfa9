// The main screen's layout, on a colour and a monochrome display: its texts at their places in
// their colours. Every cell of both screens is compared in tests/scenarios/main_screen_*.
#include <gtest/gtest.h>

#include <cstring>

#include "scenario_helpers.h"

namespace {

using seqtest::Screen;
using vantor::testing::run_scenario;

struct Palette {
    int normal, highlight, frame, menu, menuLetter;
};

struct Text {
    int column, row;
    const char* text;
};

// The fixed texts of the layout.
const Text LABELS[] = {
    {5, 5, "File:"},
    {11, 5, "NEW.REC             "},
    {46, 5, "MODE:"},
    {52, 5, "PLAY  "},
    {23, 7, "MEASURE:"},
    {32, 7, "   1"},
    {45, 7, "TEMPO:"},
    {52, 7, "100"},
    {67, 7, "TIME:"},
    {73, 7, " 4/4"},
    {3, 10, "TRACKS       Name          Status   Chan   Key   Vel   Loop   Meas   Bytes"},
};

void check_layout(const Screen& s, const Palette& p) {
    ASSERT_TRUE(s.complete());
    // menu bar: words at their columns, first letters highlighted, the rest of the row in menu colours
    const Text menu[] = {{6, 1, "File"},    {14, 1, "Record"}, {24, 1, "Play"},   {32, 1, "Tracks"},
                         {42, 1, "Events"}, {52, 1, "Midi"},   {60, 1, "Options"}};
    for (const auto& m : menu) {
        EXPECT_EQ(s.ascii(m.column, 1, static_cast<int>(std::strlen(m.text))), m.text);
        EXPECT_EQ(s.attr(m.column, 1), p.menuLetter) << m.text;
        EXPECT_EQ(s.attr(m.column + 1, 1), p.menu) << m.text;
    }
    EXPECT_EQ(s.attr(1, 1), p.menu);
    EXPECT_EQ(s.attr(80, 1), p.menu);

    // double frame from row 3 to 24 with separators across rows 9, 11 and 22
    EXPECT_EQ(s.text(1, 3, 1), U"╔");
    EXPECT_EQ(s.text(80, 3, 1), U"╗");
    EXPECT_EQ(s.text(1, 24, 1), U"╚");
    EXPECT_EQ(s.text(80, 24, 1), U"╝");
    EXPECT_EQ(s.text(2, 3, 78), std::u32string(78, U'═'));
    EXPECT_EQ(s.text(2, 24, 78), std::u32string(78, U'═'));
    for (int row : {4, 5, 6, 7, 8, 10, 12, 13, 16, 21, 23}) {
        EXPECT_EQ(s.text(1, row, 1), U"║") << row;
        EXPECT_EQ(s.text(80, row, 1), U"║") << row;
        EXPECT_EQ(s.attr(1, row), p.frame) << row;
    }
    for (int row : {9, 11, 22}) {
        EXPECT_EQ(s.text(1, row, 80), U"╠" + std::u32string(78, U'═') + U"╣") << row;
        EXPECT_EQ(s.attr(40, row), p.frame) << row;
    }
    EXPECT_EQ(s.attr(40, 3), p.frame);

    for (const auto& l : LABELS) {
        const int n = static_cast<int>(std::strlen(l.text));
        EXPECT_EQ(s.ascii(l.column, l.row, n), l.text);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(s.attr(l.column + i, l.row), p.normal) << l.text << " " << i;
    }

    // four empty tracks with every column's dashes
    for (int t = 1; t <= 4; ++t) {
        const int row = 12 + t;
        const auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
        // columns 5, 34, 41, 46, 52, 60, 65 and 72
        const std::string expected = blanks(3) + std::to_string(t) + blanks(28) + "--" + blanks(5) +
                                     "--" + blanks(3) + " --" + blanks(3) + " --" + blanks(5) +
                                     "--" + blanks(3) + "  --" + blanks(3) + "   --" + blanks(3);
        EXPECT_EQ(s.ascii(2, row, 78), expected) << row;
        EXPECT_EQ(s.attr(34, row), p.normal);
        EXPECT_EQ(s.attr(76, row), p.normal);
    }
    // status line: nothing to play yet
    EXPECT_EQ(s.ascii(7, 23, 69), std::string(69, ' '));
    EXPECT_EQ(s.attr(7, 23), p.normal);

    // function-key line
    EXPECT_EQ(s.ascii(1, 25, 40), "    F1-Help   F2-Save   F3-Open   <Esc> ");
    for (int c : {5, 6, 15, 16, 25, 26, 36, 37, 38}) EXPECT_EQ(s.attr(c, 25), p.menuLetter) << c;
    for (int c : {1, 7, 11, 17, 27, 35, 39, 80}) EXPECT_EQ(s.attr(c, 25), p.menu) << c;
    // the row between the menu bar and the frame is blank in the normal colours
    EXPECT_EQ(s.ascii(1, 2, 80), std::string(80, ' '));
    EXPECT_EQ(s.attr(1, 2), p.normal);
}

TEST(MainScreen, ColourLayout) {
    const auto run = run_scenario("sequencer", "at 100 screen\n");
    check_layout(Screen(run, 1), Palette{0x1E, 0x1F, 0x13, 0x70, 0x74});
}

TEST(MainScreen, MonochromeLayout) {
    const auto run = run_scenario("sequencer", "video mono\nat 100 screen\n");
    check_layout(Screen(run, 1), Palette{0x07, 0x0F, 0x07, 0x07, 0x0F});
}

TEST(MainScreen, QuitPromptHelpBoxAndTheEnd) {
    const auto run = run_scenario("sequencer", R"(at 100 key F1
at 200 screen
at 300 key x
at 400 key Esc
at 500 screen
at 600 key N
at 700 screen
at 800 key Esc
at 900 key Y
)");
    const Screen help(run, 1);
    ASSERT_TRUE(help.complete());
    EXPECT_EQ(help.ascii(7, 23, 27), "VANTOR Sequencer  1990-2026");
    EXPECT_EQ(help.text(5, 12, 1), U"╔");
    EXPECT_EQ(help.text(76, 21, 1), U"╝");
    EXPECT_EQ(help.attr(5, 12), 0x7F);
    EXPECT_EQ(help.ascii(8, 14, 61),
              "Press the first letter of each menu item to choose a command.");
    EXPECT_EQ(help.ascii(8, 15, 65),
              "Follow the directions given in the status window or pop-up menus.");
    EXPECT_EQ(help.ascii(8, 17, 55), "Use the plus or minus or bracket keys to change values.");
    EXPECT_EQ(help.ascii(8, 19, 49), "Press <Enter> in the Name column to name a track.");
    EXPECT_EQ(help.attr(8, 14), 0x70);
    EXPECT_EQ(help.attr(6, 16), 0x70);

    const Screen quit(run, 2);
    ASSERT_TRUE(quit.complete());
    EXPECT_EQ(quit.ascii(8, 10, 25), "Quit this program?  (Y/N)");
    EXPECT_EQ(quit.attr(8, 10), 0x70);
    EXPECT_EQ(quit.attr(29, 10), 0x74);
    EXPECT_EQ(quit.attr(31, 10), 0x74);
    EXPECT_EQ(quit.text(6, 9, 1), U"╔");
    EXPECT_EQ(quit.text(34, 11, 1), U"╝");
    // the help box is gone and the track table is back under it
    EXPECT_EQ(quit.ascii(5, 13, 1), "1");

    const Screen back(run, 3);
    ASSERT_TRUE(back.complete());
    EXPECT_EQ(back.text(1, 9, 1), U"╠");
    EXPECT_EQ(back.ascii(3, 10, 32), "TRACKS       Name          Statu");
    EXPECT_EQ(back.attr(31, 10), 0x1E);

    EXPECT_EQ(run.exitStatus, 0);
    const auto cmds = seqtest::commands(seqtest::card_exchanges(run));
    // start: the card's settings; end: a reset, and a second one from the exit chain
    const std::vector<int> expected = {0xFF, 0xE0, 0xE4, 0xE6, 0x87, 0x32, 0x30, 0xFF, 0xFF};
    EXPECT_EQ(cmds, expected);
}

}  // namespace
