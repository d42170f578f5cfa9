// The track table's cursor and value keys, and the keys that push others, on the main screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenario_helpers.h"

namespace {

using namespace seqtest;
using vantor::testing::run_scenario;

// The eight columns of track row t from column 34 to 76.
std::string row_fields(const Screen& s, int t) { return s.ascii(34, 12 + t, 43); }

}  // namespace

TEST(TableKeys, ValueKeysRunThroughTheirRangesAndStopAtTheEnds) {
    const auto run = run_scenario("sequencer", R"(at 100 key Right
at 110 key +
at 120 key Right
at 130 key KP+
at 140 screen
at 150 key -
at 160 screen
at 200 key ]
at 210 key ]
at 300 key ]
at 400 screen
at 500 key Right
at 510 key Right
at 600 key ]
at 700 screen
at 800 key [
at 900 key [
at 1000 key [
at 1100 key [
at 1200 key [
at 1300 key [
at 1400 key [
at 1500 key [
at 1600 key [
at 1700 key [
at 1800 key [
at 1900 key [
at 2000 screen
at 2100 key Left
at 2110 key [
at 2120 key [
at 2130 key [
at 2140 key [
at 2150 key [
at 2160 key [
at 2300 key ]
at 2400 screen
at 2500 key End
at 2510 key =
at 2520 key Down
at 2530 key PgDn
at 2540 key =
at 2550 key Up
at 2560 key KP+
at 2570 key PgUp
at 2580 key Down
at 2590 key Home
at 2600 key +
at 2610 key Right
at 2620 key +
at 2700 screen
at 2800 key Up
at 2810 key Up
at 2820 key End
at 2830 key -
at 2840 key Left
at 2850 key Left
at 2860 key -
at 2900 screen
)");
    // + on Status switches the track on; + on Chan from "--" gives channel 1, - goes back to "--"
    const Screen on(run, 1);
    ASSERT_TRUE(on.complete());
    EXPECT_EQ(row_fields(on, 1), "ON      1    --    --     --     --      --");
    EXPECT_EQ(row_fields(Screen(run, 2), 1), "ON     --    --    --     --     --      --");
    // ] in the Chan column: ten steps, then the top at 16
    EXPECT_EQ(row_fields(Screen(run, 3), 1), "ON     16    --    --     --     --      --");
    // ] in the Vel column: ten up
    EXPECT_EQ(row_fields(Screen(run, 4), 1), "ON     16    --   +10     --     --      --");
    // twelve [ from +10: down through 0 (off) to the bottom at -96
    EXPECT_EQ(row_fields(Screen(run, 5), 1), "ON     16    --   -96     --     --      --");
    // in the Key column [ is an octave: six of them reach -60 and stop; ] is an octave up
    EXPECT_EQ(row_fields(Screen(run, 6), 1), "ON     16   -48   -96     --     --      --");
    // End, Loop on row 1; PgDn, Loop on row 4; Up, Loop on row 3; PgUp and Down, Home: the
    // Name column takes no value; then Status on row 2
    const Screen moved(run, 7);
    EXPECT_EQ(row_fields(moved, 1).substr(26, 2), "ON");
    EXPECT_EQ(row_fields(moved, 2), "ON     --    --    --     --     --      --");
    EXPECT_EQ(row_fields(moved, 3).substr(26, 2), "ON");
    EXPECT_EQ(row_fields(moved, 4).substr(26, 2), "ON");
    EXPECT_EQ(moved.ascii(8, 14, 20), std::string(20, ' '));
    // Up stops at row 1: Loop off there; two Lefts from Loop is Key: one down from -48
    const Screen last(run, 8);
    EXPECT_EQ(row_fields(last, 1), "ON     16   -49   -96     --     --      --");
}

TEST(TableKeys, KeyColumnStopsAtPlusSixty) {
    std::string script = "at 100 key Right\nat 110 key Right\nat 120 key Right\n";
    for (int i = 0; i < 6; ++i) script += "at " + std::to_string(200 + 100 * i) + " key ]\n";
    script += "at 900 screen\n";
    const auto run = run_scenario("sequencer", script);
    EXPECT_EQ(row_fields(Screen(run, 1), 1), "--     --   +60    --     --     --      --");
}

TEST(TableKeys, StatusOnAnEmptyTrackPlaysItsEmptyStreamAndEndsAtOnce) {
    const auto run = run_scenario("sequencer", R"(at 100 key Right
at 110 key +
at 200 screen
at 300 key P
at 1000 screen
)");
    const Screen ready(run, 1);
    EXPECT_EQ(ready.ascii(7, 23, 37), "PLAY MODE...Press SpaceBar to Start! ");
    const auto lines = card_exchanges(run);
    const double play = command_time(lines, 0x0A);
    const double stop = command_time(lines, 0x05);
    ASSERT_GT(play, 0);
    EXPECT_GT(stop, play);
    EXPECT_LT(stop, play + 5);
    // what went to the card for track 1: its two bytes, once
    std::vector<int> puts;
    for (const auto& l : lines)
        if (l.ms > play && l.what == "put") puts.push_back(l.value);
    EXPECT_EQ(puts, (std::vector<int>{0x00, 0xFC}));
    EXPECT_EQ(Screen(run, 2).ascii(32, 7, 4), "   1");
}

TEST(TableKeys, DelPushesTheTracksMenusDeleteForTheCursorRow) {
    // track 3 gets a channel, then Del on row 3 and Y clears it
    const auto run = run_scenario("sequencer", R"(at 100 key PgDn
at 110 key Up
at 120 key Right
at 130 key Right
at 140 key +
at 200 key Del
at 300 screen
at 400 key Y
at 500 screen
)");
    const Screen asking(run, 1);
    ASSERT_TRUE(asking.complete());
    EXPECT_EQ(asking.ascii(34, 7, 20), "Are you sure (Y/N)? ");
    EXPECT_EQ(row_fields(Screen(run, 2), 3), "--     --    --    --     --     --      --");
}
