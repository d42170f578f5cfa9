// The event editor on a real terminal (tmux, 80x25, UTF-8, MIDI off): a saved song opened,
// E into the Edit Track box, the editor's screen in its characters and colours, values changed
// with the cursor keys and plus, Esc back to the main screen with the track table redrawn; and
// a take longer than the editor's list, edited over a range and thinned, its events beyond the
// list reached and kept.
#include <gtest/gtest.h>

#include <string>

#include "dense_song.h"
#include "long_take_song.h"
#include "sequencer_pane.h"

namespace {

// Colours of the colour display, in the PC's numbering.
constexpr int NORMAL_FG = 14;
constexpr int NORMAL_BG = 1;
constexpr int FRAME_FG = 3;
constexpr int HIGHLIGHT = 15;
constexpr int MENU_FG = 0;
constexpr int MENU_BG = 7;
constexpr int MENU_HIGHLIGHT = 4;

constexpr int TRACK_ROW = 12;  // track t's row of the table is TRACK_ROW + t

bool editor_open(const SequencerPane& pane, int t) {
    return pane.wait_for_text(30, 3, " EVENT EDIT:  TRACK " + std::to_string(t) + " ");
}

// F3 and Enter on the one song file of the folder.
void open_song(SequencerPane& pane, const std::string& name) {
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS")) << pane.raw_screen();
    pane.keys({"F3"});
    ASSERT_TRUE(pane.wait_for_text(5, 8, name)) << pane.raw_screen();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text(5, 5, "File: " + name)) << pane.raw_screen();
}

// The screen row (7 to 21) whose event texts start with `text` at column 4, or 0.
int event_row(const PaneScreen& s, const std::string& text) {
    for (int row = 7; row <= 21; ++row)
        if (pane_text(s, 4, row, static_cast<int>(text.size())) == text) return row;
    return 0;
}

void quit(SequencerPane& pane) {
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(8, 10, "Quit this program?  (Y/N)")) << pane.raw_screen();
    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        return last_written_row(s) == END_MARKER;
    })) << pane.raw_screen();
    EXPECT_EQ(pane.exit_status(), "0\n");
    EXPECT_EQ(pane.modes_after(), pane.modes_before());
}

}  // namespace

TEST(EventEditorOnTerminal, OpensATrackChangesValuesAndStoresItBack) {
    SequencerPane pane({{"DENSE.REC", dense_song_file()}});
    open_song(pane, "DENSE.REC");
    const std::string bytes = std::to_string(DENSE_STREAM_LENGTH);
    ASSERT_EQ(pane_text(pane.screen(), 65, TRACK_ROW + 1, 12), "   4     " + bytes);

    // E: the Edit Track box in the menu colours, "1 - 4" in the menu highlight.
    pane.keys({"e"});
    ASSERT_TRUE(pane.wait_for_text(37, 3, "Edit Track: (1 - 4)")) << pane.raw_screen();
    {
        const PaneScreen box = pane.coloured_screen();
        EXPECT_EQ(pane_text(box, 35, 2, 1), "\u250c");
        EXPECT_EQ(pane_text(box, 57, 4, 1), "\u2518");
        for (int column = 37; column < 37 + 19; ++column) {
            const bool high = column >= 50 && column < 55;
            EXPECT_EQ(pane_cell(box, column, 3).fg, high ? MENU_HIGHLIGHT : MENU_FG) << column;
            EXPECT_EQ(pane_cell(box, column, 3).bg, MENU_BG) << column;
        }
    }

    pane.keys({"1"});
    ASSERT_TRUE(editor_open(pane, 1)) << pane.raw_screen();
    {
        const PaneScreen s = pane.coloured_screen();
        // The command line, its initials in the highlight colour.
        const std::string commands = "Channel  Transpose  Velocity  Duration  Quantize  Extract";
        EXPECT_EQ(pane_text(s, 4, 1, static_cast<int>(commands.size())), commands);
        for (int i = 0; i < static_cast<int>(commands.size()); ++i) {
            if (commands[static_cast<std::size_t>(i)] == ' ') continue;
            const bool initial = i == 0 || commands[static_cast<std::size_t>(i) - 1] == ' ';
            EXPECT_EQ(pane_cell(s, 4 + i, 1).fg, initial ? HIGHLIGHT : NORMAL_FG) << i;
            EXPECT_EQ(pane_cell(s, 4 + i, 1).bg, NORMAL_BG) << i;
        }
        // The double frame from row 3 to row 23 in the frame colour, the title on it.
        std::string line;
        for (int i = 0; i < 28; ++i) line += "\u2550";
        EXPECT_EQ(pane_text(s, 1, 3, 80),
                  "\u2554" + line + " EVENT EDIT:  TRACK 1 " + line + "\u2557");
        EXPECT_EQ(pane_text(s, 1, 23, 1), "\u255a");
        EXPECT_EQ(pane_text(s, 80, 23, 1), "\u255d");
        for (int row : {4, 12, 22}) {
            EXPECT_EQ(pane_text(s, 1, row, 1), "\u2551") << row;
            EXPECT_EQ(pane_text(s, 80, row, 1), "\u2551") << row;
        }
        EXPECT_EQ(pane_cell(s, 1, 3).fg, FRAME_FG);
        EXPECT_EQ(pane_cell(s, 80, 12).fg, FRAME_FG);
        EXPECT_EQ(pane_cell(s, 30, 3).fg, NORMAL_FG);  // the title in the normal colours
        EXPECT_EQ(pane_text(s, 9, 4, 13), "Measures:   4");
        EXPECT_EQ(pane_text(s, 2, 5, 78),
                  "  Meas  Beat  Clock  Chan   Event           Data(Pitch)  Data(Vel)  Duration  ");
        // The first rows of the sixteenths: note 36 (C in octave 1) at velocity 100 ("ff"),
        // its note-off (a note-on of velocity 0) a sixteenth later, the next note, F.
        EXPECT_EQ(
            pane_text(s, 4, 7, 74),
            "   1     1      0     1   Note On           36   C 1    100   ff      30 \u2193");
        EXPECT_EQ(
            pane_text(s, 4, 8, 74),
            "   1     1     30     1   Note Off          36   C 1      0              \u2191");
        EXPECT_EQ(pane_text(s, 4, 9, 52), "   1     1     30     1   Note On           41   F 1");
        EXPECT_EQ(pane_cell(s, 30, 7).fg, NORMAL_FG);
        EXPECT_EQ(pane_cell(s, 30, 7).bg, NORMAL_BG);
        // The key line: F1 and Esc highlighted.
        EXPECT_EQ(pane_text(s, 4, 25, 15), "F1-Help   <Esc>");
        for (int column : {4, 5, 15, 16, 17}) EXPECT_EQ(pane_cell(s, column, 25).fg, HIGHLIGHT);
        EXPECT_EQ(pane_cell(s, 6, 25).fg, NORMAL_FG);
    }

    // Right six times to Data(Vel), plus: the first note's velocity is 101.
    pane.keys({"Right", "Right", "Right", "Right", "Right", "Right", "+"});
    ASSERT_TRUE(pane.wait_for_text(60, 7, "101   ff")) << pane.raw_screen();
    // End: the last event, the fourth measure's end; back to Meas and plus moves it a measure
    // later, so the track ends a measure of silence later and needs two overflows more.
    pane.keys({"End"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        const int row = event_row(s, "   4                      End of Measure");
        return row != 0 && pane_text(s, 30, row + 1, 14) == "End of Track  ";
    })) << pane.raw_screen();
    pane.keys({"Left", "Left", "Left", "Left", "Left", "Left", "+"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        return event_row(s, "   5                      End of Measure") != 0;
    })) << pane.raw_screen();

    // Esc: the main screen again, track 1's Bytes redrawn (Meas counts measure ends, still 4).
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS")) << pane.raw_screen();
    ASSERT_TRUE(pane.wait_for_text(65, TRACK_ROW + 1,
                                   "   4     " + std::to_string(DENSE_STREAM_LENGTH + 2)))
        << pane.raw_screen();
    EXPECT_EQ(pane_text(pane.screen(), 65, TRACK_ROW + 2, 12), "   4     " + bytes);
    EXPECT_EQ(pane_text(pane.screen(), 1, 1, 10), "     File ");  // the menu bar is back

    // Opened again, the track holds the changed velocity.
    pane.keys({"e", "1"});
    ASSERT_TRUE(editor_open(pane, 1)) << pane.raw_screen();
    EXPECT_EQ(pane_text(pane.screen(), 60, 7, 8), "101   ff");
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS")) << pane.raw_screen();
    quit(pane);
}

TEST(EventEditorOnTerminal, ALongTakeIsEditedWholeAndKeepsItsEventsBeyondTheList) {
    SequencerPane pane({{"LONG.REC", long_take_song_file()}});
    open_song(pane, "LONG.REC");
    const std::string bytes = std::to_string(LONG_TAKE_STREAM_LENGTH);
    ASSERT_EQ(pane_text(pane.screen(), 65, TRACK_ROW + 1, 12), "   5    " + bytes);

    // The list takes the first 2199 rows: the full message on row 24, then the editor.
    pane.keys({"e", "1"});
    ASSERT_TRUE(pane.wait_for_text(1, 24, "   Edit Error 4 : Event Editor is full. "))
        << pane.raw_screen();
    ASSERT_TRUE(editor_open(pane, 1)) << pane.raw_screen();
    EXPECT_EQ(pane_text(pane.screen(), 30, 7, 26), "Control Change     1  ModW");

    // Transpose measures 1 to 5 (the default last measure) by 12: the notes after the runs
    // lie beyond the list; those in measure 5 are raised.
    pane.keys({"t"});
    ASSERT_TRUE(pane.wait_for_text(35, 3, " TRANSPOSE ")) << pane.raw_screen();
    pane.keys({"Enter", "Enter", "1", "2", "Enter"});
    ASSERT_TRUE(pane.wait_for_text(30, 7, "Control Change")) << pane.raw_screen();
    // Extract, Thin Controller 1: the wheel's run goes but its first event, and the rest of
    // the take moves up into the list.
    pane.keys({"e"});
    ASSERT_TRUE(pane.wait_for_text(34, 3, " EXTRACT DATA ")) << pane.raw_screen();
    pane.keys({"2"});
    ASSERT_TRUE(pane.wait_for_text(32, 7, "# (1 - 127) __?")) << pane.raw_screen();
    pane.keys({"1", "Enter"});
    // the first wheel event, the two measure ends of its run, the first aftertouch
    ASSERT_TRUE(pane.wait_for_text(4, 10, "   3     2     20     1   Chan Pressure"))
        << pane.raw_screen();

    // End: the last notes are in the list now, the last measure end after them.
    pane.keys({"End"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        const int row = event_row(s, "   6                      End of Measure");
        return row != 0 &&
               pane_text(s, 4, row - 1, 52) ==
                   "   7     3     30     1   Note Off          60   C 3" &&
               pane_text(s, 30, row + 1, 14) == "End of Track  ";
    })) << pane.raw_screen();
    // A page up: the notes of measure 5, transposed to 72 (C in octave 4).
    pane.keys({"PageUp"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) {
        const int row = event_row(s, "   5     3     90     1   Note On           72   C 4");
        return row != 0 && pane_text(s, 4, row + 1, 52) ==
                               "   5     4     30     1   Note Off          72   C 4";
    })) << pane.raw_screen();

    // Esc stores the whole take: 1099 wheel events of 4 bytes fewer, and 3 bytes more for the
    // long gaps they leave before the two measure ends and the first aftertouch after them.
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text(3, 10, "TRACKS")) << pane.raw_screen();
    ASSERT_TRUE(pane.wait_for_text(
        65, TRACK_ROW + 1,
        "   5    " + std::to_string(LONG_TAKE_STREAM_LENGTH - (LONG_TAKE_MODULATION - 1) * 4 + 3)))
        << pane.raw_screen();
    quit(pane);
}
