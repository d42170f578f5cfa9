// Messages on the status line: a success stays until the next key or two seconds, as the
// failures do, and goes with the next pass of the main loop.
#include <gtest/gtest.h>

#include <string>

#include "song_file_fixtures.h"

namespace {

using seqfiles::padded_status;
using seqfiles::status_line;
using seqfiles::Steps;
using seqtest::Screen;
using vantor::testing::run_scenario;

}  // namespace

TEST(StatusLine, ASavedMessageStaysUntilTheNextKeyOrTwoSeconds) {
    Steps s;
    s.key("F").key("S").key("Enter").pause(400).screen().pause(1000).screen().pause(1000).screen();
    s.key("F").key("M").key("Enter").pause(400).screen();
    s.key("Right").pause(100).screen();
    const auto run = run_scenario("sequencer", s.script());
    EXPECT_EQ(status_line(Screen(run, 1)), padded_status("File NEW.REC saved!"));
    EXPECT_EQ(status_line(Screen(run, 2)), padded_status("File NEW.REC saved!"));
    EXPECT_EQ(status_line(Screen(run, 3)), padded_status(""));
    EXPECT_EQ(status_line(Screen(run, 4)), padded_status("Standard MIDI File MIDIFILE.MID saved!"));
    // the next key both ends the message and does its own work
    const Screen after(run, 5);
    EXPECT_EQ(status_line(after), padded_status(""));
    EXPECT_EQ(run.file("NEW.REC").size(), 256u);
}

// A take that never started in MIDI sync (the space bar again before MIDI Start) leaves no
// track and no save prompt behind, and says why; a kept take from before stays.
TEST(StatusLine, AMidiSyncTakeThatNeverStartedSaysSoAndLeavesNoTrack) {
    Steps s;
    s.key("M").key("S").key("Esc");
    s.key("R").key("Space").pause(500).key("Space").pause(500).screen();
    s.key("1").pause(100).screen();
    s.key("T").key("C").key("0").screen();
    const auto run = run_scenario("sequencer", s.script());
    const Screen said(run, 1);
    ASSERT_TRUE(said.complete());
    EXPECT_EQ(status_line(said), padded_status(" Nothing recorded: no MIDI Start came. "));
    EXPECT_EQ(said.ascii(52, 5, 6), "PLAY  ");
    const Screen table(run, 2);
    EXPECT_EQ(table.ascii(65, 13, 12), "  --      --");
    EXPECT_EQ(table.ascii(34, 13, 2), "--");
    EXPECT_EQ(Screen(run, 3).ascii(32, 4, 8), "Delete  ");  // Copy 0 refused: nothing in REC
}

// A rescue file left by an ending on a signal is told at the next start.
TEST(StatusLine, TheNextStartSaysARescueFileIsThere) {
    new_song();
    const std::string rescued = seqfiles::file_image(song);
    Steps s;
    s.screen().pause(2500).screen();
    const auto run = run_scenario("sequencer", s.script(), {}, {{"NEW.RES", rescued}});
    EXPECT_EQ(status_line(Screen(run, 1)),
              padded_status("Rescue file NEW.RES is here: rename it to .REC to open it"));
    EXPECT_EQ(status_line(Screen(run, 2)), padded_status(""));
    const auto none = run_scenario("sequencer", "at 200 screen\n");
    EXPECT_EQ(status_line(Screen(none, 1)), padded_status(""));
}
