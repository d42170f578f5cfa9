// The sequencer on a real terminal (tmux, 80x25, UTF-8, MIDI off): the main screen as the
// terminal shows it, in its characters and colours; the table keys, the help box, the
// record-ready state and the quit prompt as typed on that terminal; a saved song opened with F3
// and played in real time, looping, paused and stopped; and the terminal left as it was found,
// also when the program is ended in the middle of playback.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "dense_song.h"
#include "sequencer_pane.h"

namespace {

using namespace std::chrono_literals;

// Colours of the colour display, in the PC's numbering.
constexpr int NORMAL_FG = 14;
constexpr int NORMAL_BG = 1;
constexpr int FRAME_FG = 3;
constexpr int MENU_FG = 0;
constexpr int MENU_BG = 7;
constexpr int MENU_HIGHLIGHT = 4;

constexpr int STATUS_ROW = 23;
// The pause's sustain release (50 ms, then 25 ms for each of 16 channels), with room to spare.
constexpr auto SUSTAIN_RELEASE_TIME = std::chrono::milliseconds(1000);

std::string status_line(const PaneScreen& s) { return pane_text(s, 7, STATUS_ROW, 69); }

std::string padded(const std::string& text, std::size_t width = 69) {
    return text + std::string(width - text.size(), ' ');
}

bool main_screen_drawn(const SequencerPane& pane) { return pane.wait_for_text(3, 10, "TRACKS"); }

// Esc, Y: the program ends, the shell's marker is the last thing in the pane, what the shell
// printed before the program is on the screen again, the exit status is 0 and the terminal
// has its modes back.
void quit_and_expect_terminal_restored(SequencerPane& pane) {
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(8, 10, "Quit this program?  (Y/N)")) << pane.raw_screen();
    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        return last_written_row(s) == END_MARKER;
    })) << pane.raw_screen();
    const std::string after = pane.raw_screen();
    EXPECT_EQ(after.find("TRACKS"), std::string::npos) << after;  // the program's screen is gone
    EXPECT_EQ(after.find("\u2550"), std::string::npos) << after;
    EXPECT_EQ(after.rfind(EARLIER_OUTPUT, 0), 0u)
        << after;  // the user's screen is back, in its place
    EXPECT_EQ(pane.exit_status(), "0\n");
    ASSERT_FALSE(pane.modes_before().empty());
    EXPECT_EQ(pane.modes_after(), pane.modes_before());
}

TEST(SequencerOnTerminal, DrawsTheMainScreenInItsCharactersAndColours) {
    SequencerPane pane;
    ASSERT_TRUE(main_screen_drawn(pane)) << pane.raw_screen();
    const PaneScreen s = pane.coloured_screen();
    EXPECT_EQ(pane.raw_screen().find(EARLIER_OUTPUT),
              std::string::npos);  // covered by the program's screen

    struct Word {
        int column, row;
        const char* text;
        int highlightFrom, highlightCount;  // the characters in the menu highlight colour
    };
    const Word menuWords[] = {
        {6, 1, "File", 0, 1},      {14, 1, "Record", 0, 1},  {24, 1, "Play", 0, 1},
        {32, 1, "Tracks", 0, 1},   {42, 1, "Events", 0, 1},  {52, 1, "Midi", 0, 1},
        {60, 1, "Options", 0, 1},  {5, 25, "F1-Help", 0, 2}, {15, 25, "F2-Save", 0, 2},
        {25, 25, "F3-Open", 0, 2}, {35, 25, "<Esc>", 1, 3},
    };
    for (const Word& w : menuWords) {
        const std::string text = w.text;
        EXPECT_EQ(pane_text(s, w.column, w.row, static_cast<int>(text.size())), text) << text;
        for (int i = 0; i < static_cast<int>(text.size()); ++i) {
            const PaneCell c = pane_cell(s, w.column + i, w.row);
            const bool high = i >= w.highlightFrom && i < w.highlightFrom + w.highlightCount;
            EXPECT_EQ(c.fg, high ? MENU_HIGHLIGHT : MENU_FG) << text << " character " << i;
            EXPECT_EQ(c.bg, MENU_BG) << text << " character " << i;
        }
    }
    // Both menu lines are menu-coloured from the left edge on, blanks between the words too
    // (tmux leaves out the trailing blanks of a line, so the cells after the last word are
    // not seen here).
    for (int row : {1, 25}) {
        const auto& cells = s.rows.at(static_cast<std::size_t>(row - 1));
        ASSERT_GE(cells.size(), 39u) << row;  // through "<Esc>" or "Options"
        for (std::size_t c = 0; c < cells.size(); ++c)
            EXPECT_EQ(cells[c].bg, MENU_BG) << row << "," << c + 1;
    }

    // The double frame, its three separators, in the frame colour on the normal background.
    std::string doubleLine;
    for (int i = 0; i < 78; ++i) doubleLine += "\u2550";
    EXPECT_EQ(pane_text(s, 1, 3, 80), "\u2554" + doubleLine + "\u2557");
    for (int row : {9, 11, 22})
        EXPECT_EQ(pane_text(s, 1, row, 80), "\u2560" + doubleLine + "\u2563") << row;
    EXPECT_EQ(pane_text(s, 1, 24, 80), "\u255a" + doubleLine + "\u255d");
    for (int row : {4, 5, 6, 7, 8, 10, 12, 13, 16, 17, 21, 23}) {
        EXPECT_EQ(pane_text(s, 1, row, 1), "\u2551") << row;
        EXPECT_EQ(pane_text(s, 80, row, 1), "\u2551") << row;
    }
    for (auto [column, row] : {std::pair{1, 3}, {40, 9}, {80, 24}, {1, 13}, {80, 13}}) {
        EXPECT_EQ(pane_cell(s, column, row).fg, FRAME_FG) << column << "," << row;
        EXPECT_EQ(pane_cell(s, column, row).bg, NORMAL_BG) << column << "," << row;
    }

    // Labels and fields in the normal colours.
    const Word labels[] = {
        {5, 5, "File: NEW.REC", 0, 0},
        {46, 5, "MODE: PLAY  ", 0, 0},
        {23, 7, "MEASURE:    1", 0, 0},
        {45, 7, "TEMPO: 100", 0, 0},
        {67, 7, "TIME:  4/4", 0, 0},
        {3, 10, "TRACKS       Name          Status   Chan   Key   Vel   Loop   Meas   Bytes", 0, 0},
        {5, 13, "1                            --     --    --    --     --     --      --", 0, 0},
        {5, 16, "4                            --     --    --    --     --     --      --", 0, 0},
    };
    for (const Word& w : labels) {
        const std::string text = w.text;
        EXPECT_EQ(pane_text(s, w.column, w.row, static_cast<int>(text.size())), text);
        EXPECT_EQ(pane_cell(s, w.column, w.row).fg, NORMAL_FG) << text;
        EXPECT_EQ(pane_cell(s, w.column, w.row).bg, NORMAL_BG) << text;
    }
    EXPECT_EQ(status_line(s), padded(""));

    quit_and_expect_terminal_restored(pane);
}

TEST(SequencerOnTerminal, TableKeysHelpBoxRecordReadyAndQuitPrompt) {
    SequencerPane pane;
    ASSERT_TRUE(main_screen_drawn(pane)) << pane.raw_screen();

    // Right twice: Name, Status, Chan. + switches track 1's channel on at 1, - off again.
    pane.keys({"Right", "Right", "+"});
    EXPECT_TRUE(pane.wait_for_text(41, 13, " 1")) << pane.raw_screen();
    pane.keys({"-"});
    EXPECT_TRUE(pane.wait_for_text(41, 13, "--")) << pane.raw_screen();
    // The keypad's + does the same on track 2's row.
    pane.keys({"Down", "KP+"});
    EXPECT_TRUE(pane.wait_for_text(41, 14, " 1")) << pane.raw_screen();
    EXPECT_EQ(pane_text(pane.screen(), 41, 13, 2), "--");

    // F1: the help box over the table; any key closes it and the table is back.
    pane.keys({"F1"});
    ASSERT_TRUE(
        pane.wait_for_text(8, 14, "Press the first letter of each menu item to choose a command."))
        << pane.raw_screen();
    {
        const PaneScreen help = pane.screen();
        EXPECT_EQ(pane_text(help, 8, 19, 49), "Press <Enter> in the Name column to name a track.");
        EXPECT_EQ(pane_text(help, 5, 12, 1), "\u2554");
        EXPECT_EQ(pane_text(help, 76, 21, 1), "\u255d");
        EXPECT_NE(status_line(help), padded(""));  // the title on the status line
    }
    pane.keys({"x"});
    ASSERT_TRUE(pane.wait_for_text(5, 14, "2                            --      1"))
        << pane.raw_screen();
    {
        const PaneScreen back = pane.screen();
        EXPECT_EQ(pane_text(back, 5, 12, 72), std::string(72, ' '));
        EXPECT_EQ(pane_text(back, 1, 12, 1), "\u2551");
        EXPECT_EQ(pane_text(back, 5, 21, 4), "    ");
    }

    // R: record-ready, with the mode field on RECORD; Esc leaves it with nothing recorded.
    pane.keys({"r"});
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "RECORD READY...Press SpaceBar to Start! "))
        << pane.raw_screen();
    EXPECT_EQ(pane_text(pane.screen(), 46, 5, 12), "MODE: RECORD");
    EXPECT_EQ(pane_cell(pane.coloured_screen(), 28, STATUS_ROW).fg, 15);  // "SpaceBar" highlighted
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(46, 5, "MODE: PLAY  ")) << pane.raw_screen();
    EXPECT_EQ(status_line(pane.screen()), padded(""));
    EXPECT_EQ(pane_text(pane.screen(), 65, 13, 12), "  --      --");  // no take went to a track

    // Esc and N: the quit box closes and the program goes on.
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(8, 10, "Quit this program?  (Y/N)")) << pane.raw_screen();
    pane.keys({"n"});
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS       Name")) << pane.raw_screen();
    EXPECT_EQ(pane.exit_status(), "");
    EXPECT_GT(pane.program_pid(), 0);

    quit_and_expect_terminal_restored(pane);
}

TEST(SequencerOnTerminal, PlaysASongOpenedWithF3InRealTime) {
    SequencerPane pane({{"DENSE.REC", dense_song_file()}});
    ASSERT_TRUE(main_screen_drawn(pane)) << pane.raw_screen();

    // F3: File menu, Open; the list shows the one song file with the bar on it.
    pane.keys({"F3"});
    ASSERT_TRUE(pane.wait_for_text(5, 8, "DENSE.REC")) << pane.raw_screen();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text(5, 5, "File: DENSE.REC")) << pane.raw_screen();
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "PLAY MODE...Press SpaceBar to Start! "))
        << pane.raw_screen();
    {
        const PaneScreen loaded = pane.screen();
        EXPECT_EQ(pane_text(loaded, 45, 7, 10), "TEMPO: 200");
        for (int t = 1; t <= 4; ++t) {
            EXPECT_EQ(pane_text(loaded, 8, 12 + t, 12), "Sixteenths " + std::to_string(t));
            EXPECT_EQ(pane_text(loaded, 34, 12 + t, 2), "ON") << t;
            EXPECT_EQ(pane_text(loaded, 60, 12 + t, 2), "ON") << t;
            EXPECT_EQ(pane_text(loaded, 65, 12 + t, 12),
                      "   4     " + std::to_string(DENSE_STREAM_LENGTH))
                << t;
        }
    }

    // P: the card plays the four looping tracks on the wall clock. A 4/4 measure at tempo 200
    // lasts 1.2 s; the MEASURE field follows track 1 through its four measures and starts again.
    const auto started = std::chrono::steady_clock::now();
    pane.keys({"p"});
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "PLAYING...Press SpaceBar to Stop! "))
        << pane.raw_screen();
    ASSERT_TRUE(pane.wait_for_text(23, 7, "MEASURE:    3")) << pane.raw_screen();
    // Two measures have gone by (less the last sixteenth, which the card asks for ahead): the
    // machine keeps time and does not run ahead of it.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1800ms);
    ASSERT_TRUE(pane.wait_for_text(23, 7, "MEASURE:    4")) << pane.raw_screen();
    ASSERT_TRUE(pane.wait_for_text(23, 7, "MEASURE:    1")) << pane.raw_screen();  // looped
    ASSERT_TRUE(pane.wait_for_text(23, 7, "MEASURE:    2")) << pane.raw_screen();

    // Space pauses; Space continues; Space and Esc end playback. The pause prompt comes before
    // the sustain release on the sixteen channels (50 ms and 25 ms each), after which the
    // type-ahead is flushed: the answer is typed once that is over, as a user would.
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "Press SpaceBar to CONTINUE PLAY...    <Esc>"))
        << pane.raw_screen();
    std::this_thread::sleep_for(SUSTAIN_RELEASE_TIME);
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "PLAYING...Press SpaceBar to Stop! "))
        << pane.raw_screen();
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "Press SpaceBar to CONTINUE PLAY...    <Esc>"))
        << pane.raw_screen();
    std::this_thread::sleep_for(SUSTAIN_RELEASE_TIME);
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "PLAY MODE...Press SpaceBar to Start! "))
        << pane.raw_screen();
    EXPECT_EQ(pane_text(pane.screen(), 23, 7, 13), "MEASURE:    1");

    quit_and_expect_terminal_restored(pane);
}

// Ended from outside in the middle of playback, while the screen is being redrawn for every
// measure: the terminal still gets its modes back, and the exit status says how it ended.
TEST(SequencerOnTerminal, EndedWhilePlayingLeavesTheTerminalRestored) {
    struct Case {
        const char* how;
        int signal;
        const char* status;
    };
    // SIGQUIT ends the program as SIGTERM does; SIGUSR1 and SIGALRM, which nothing in the
    // program takes, still end it the default way, but with the terminal back first.
    for (const Case& c : {Case{"SIGHUP", SIGHUP, "129\n"}, Case{"SIGTERM", SIGTERM, "143\n"},
                          Case{"SIGQUIT", SIGQUIT, "131\n"}, Case{"SIGUSR1", SIGUSR1, "138\n"},
                          Case{"SIGALRM", SIGALRM, "142\n"}}) {
        SequencerPane pane({{"DENSE.REC", dense_song_file()}});
        ASSERT_TRUE(main_screen_drawn(pane)) << c.how << "\n" << pane.raw_screen();
        pane.keys({"F3"});
        ASSERT_TRUE(pane.wait_for_text(5, 8, "DENSE.REC")) << c.how << "\n" << pane.raw_screen();
        pane.keys({"Enter"});
        ASSERT_TRUE(pane.wait_for_text(5, 5, "File: DENSE.REC")) << c.how << "\n"
                                                                 << pane.raw_screen();
        pane.keys({"p"});
        ASSERT_TRUE(pane.wait_for_text(23, 7, "MEASURE:    2")) << c.how << "\n"
                                                                << pane.raw_screen();

        const int pid = pane.program_pid();
        ASSERT_GT(pid, 0) << c.how;
        kill(pid, c.signal);
        ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
            return last_written_row(s) == END_MARKER;
        })) << c.how
            << "\n"
            << pane.raw_screen();
        EXPECT_EQ(pane.exit_status(), c.status) << c.how;
        ASSERT_FALSE(pane.modes_before().empty()) << c.how;
        EXPECT_EQ(pane.modes_after(), pane.modes_before()) << c.how;
        const std::string after = pane.raw_screen();
        EXPECT_EQ(after.find("TRACKS"), std::string::npos) << c.how << "\n" << after;
        EXPECT_EQ(after.rfind(EARLIER_OUTPUT, 0), 0u) << c.how << "\n" << after;
    }
}

// Ctrl-C typed on the terminal does not end the sequencer: on the main screen it asks the quit
// question, as Esc does; during playback it is a key like others and playback goes on.
TEST(SequencerOnTerminal, CtrlCAsksTheQuitQuestion) {
    SequencerPane pane({{"DENSE.REC", dense_song_file()}});
    ASSERT_TRUE(main_screen_drawn(pane)) << pane.raw_screen();
    pane.keys({"C-c"});
    ASSERT_TRUE(pane.wait_for_text(8, 10, "Quit this program?  (Y/N)")) << pane.raw_screen();
    pane.keys({"n"});
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS       Name")) << pane.raw_screen();
    pane.keys({"F3"});
    ASSERT_TRUE(pane.wait_for_text(5, 8, "DENSE.REC")) << pane.raw_screen();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text(5, 5, "File: DENSE.REC")) << pane.raw_screen();
    pane.keys({"p"});
    ASSERT_TRUE(pane.wait_for_text(23, 7, "MEASURE:    2")) << pane.raw_screen();
    pane.keys({"C-c"});
    ASSERT_TRUE(pane.wait_for_text(23, 7, "MEASURE:    3")) << pane.raw_screen();
    EXPECT_GT(pane.program_pid(), 0);
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "Press SpaceBar to CONTINUE PLAY...    <Esc>"))
        << pane.raw_screen();
    std::this_thread::sleep_for(SUSTAIN_RELEASE_TIME);
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(7, STATUS_ROW, "PLAY MODE...Press SpaceBar to Start! "))
        << pane.raw_screen();
    quit_and_expect_terminal_restored(pane);
}

// File, DOS shell with COMSPEC naming a real shell: the shell gets a blank terminal (none of
// the platform's start-up notices) and prompts with the sequencer's text, takes typed
// commands, and on exit the sequencer takes the terminal back with its screen as it was and
// its keys working.
TEST(SequencerOnTerminal, DosShellHandsTheTerminalToARealShellAndBack) {
    SequencerPane pane({}, "COMSPEC=/bin/sh");
    ASSERT_TRUE(main_screen_drawn(pane)) << pane.raw_screen();
    pane.keys({"Right", "Right", "+"});
    ASSERT_TRUE(pane.wait_for_text(41, 13, " 1")) << pane.raw_screen();

    pane.keys({"f", "d"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        return pane_text(s, 3, 10, 6) != "TRACKS";
    })) << pane.raw_screen();
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        return pane_text(s, 1, 1, 42) == "Type exit to return to VANTOR Sequencer..." &&
               pane_text(s, 1, 3, 2) == "$ ";
    })) << pane.raw_screen();
    EXPECT_EQ(pane.raw_screen().find("vantor:"), std::string::npos) << pane.raw_screen();
    pane.keys({"echo SHELL-SAYS-HELLO", "Enter"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        for (int row = 1; row <= 25; ++row)
            if (pane_text(s, 1, row, 16) == "SHELL-SAYS-HELLO") return true;
        return false;
    })) << pane.raw_screen();
    EXPECT_GT(pane.program_pid(), 0);  // the sequencer waits for its shell

    pane.keys({"exit", "Enter"});
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS       Name")) << pane.raw_screen();
    EXPECT_EQ(pane_text(pane.screen(), 41, 13, 2), " 1");  // the screen as it was left
    pane.keys({"Escape"});  // the File menu is closed again: Esc asks to quit
    ASSERT_TRUE(pane.wait_for_text(8, 10, "Quit this program?  (Y/N)")) << pane.raw_screen();
    pane.keys({"n"});
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS       Name")) << pane.raw_screen();
    quit_and_expect_terminal_restored(pane);
}

// bash takes PS1 from its start-up files (Debian's own sets one for every user), so the line
// that tells how to come back must reach it another way: it stands above the user's prompt.
TEST(SequencerOnTerminal, DosShellTellsBashUsersHowToComeBack) {
    SequencerPane pane({{".bashrc", "PS1='custom> '\n"}}, "COMSPEC=/bin/bash HOME=.");
    ASSERT_TRUE(main_screen_drawn(pane)) << pane.raw_screen();
    pane.keys({"f", "d"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        return pane_text(s, 1, 3, 8) == "custom> ";
    })) << pane.raw_screen();
    const PaneScreen shell = pane.screen();
    EXPECT_EQ(pane_text(shell, 1, 1, 43), "Type exit to return to VANTOR Sequencer... ");
    EXPECT_EQ(pane_text(shell, 1, 2, 8), std::string(8, ' '));
    pane.keys({"exit", "Enter"});
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS       Name")) << pane.raw_screen();
    quit_and_expect_terminal_restored(pane);
}

}  // namespace
