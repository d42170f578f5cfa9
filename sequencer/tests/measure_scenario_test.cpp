// The MEASURE field during playback: the measure being heard, whichever tracks play, changing
// on the bar line and ending on the song's last measure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_file_fixtures.h"

namespace {

using seqfiles::Steps;
using seqtest::Screen;
using vantor::testing::run_scenario;

// Three measures: a note at each downbeat, its note-off a quarter later, then the card's
// request for the measure end comes well before the bar line.
void three_measures(Song& s, int t) {
    const std::uint8_t measure[] = {0x00, 0x90, 0x3C, 0x40, 0x78, 0x80,
                                    0x3C, 0x00, 0xF8, 0x78, 0xF9};
    int at = 0;
    for (int m = 0; m < 3; ++m)
        for (std::uint8_t b : measure) s.trackStream[t][at++] = b;
    s.trackStream[t][at++] = 0x00;
    s.trackStream[t][at++] = 0xFC;
    s.streamLength[t] = static_cast<std::uint16_t>(at);
    s.measureCount[t] = 3;
    s.hasData[t] = 1;
}

}  // namespace

TEST(MeasureField, ShowsTheMeasureHeardForAnyTrackOn) {
    for (const int on : {1, 3}) {
        new_song();
        three_measures(song, 1);
        three_measures(song, 3);
        song.playOn[on] = 1;
        const std::string file = seqfiles::file_image(song);
        // 2400 ms a measure at tempo 100; the song ends at 7200 ms, after which the field is
        // back at 1
        const std::vector<std::pair<double, std::string>> expected = {
            {1000, "   1"}, {2000, "   1"}, {2600, "   2"}, {4700, "   2"},
            {5000, "   3"}, {7000, "   3"}, {8000, "   1"}};
        Steps t;
        t.key("F").key("O").key("Enter").pause(300);
        const double play = t.at;
        t.key("P");
        for (const auto& [offset, shown] : expected) {
            t.at = play + offset;
            t.screen();
        }
        const auto run = run_scenario("sequencer", t.script(), {}, {{"A.REC", file}});
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Screen screen(run, static_cast<int>(i) + 1);
            ASSERT_TRUE(screen.complete());
            EXPECT_EQ(screen.ascii(32, 7, 4), expected[i].second)
                << "track " << on << " at " << expected[i].first << " ms";
        }
    }
}

// Waiting for the space bar, the field shows the measure the new take starts at, not where the
// last take ended; the last take itself stays whole for Esc and Copy.
TEST(MeasureField, RecordReadyShowsTheFirstMeasure) {
    const auto run = run_scenario("sequencer", R"(at 100 key R
at 200 key Space
at 3500 midi 90 3C 40
at 3700 midi 80 3C 00
at 6000 key Space
at 9000 key 1
at 9200 key R
at 9300 screen
at 9400 key Esc
at 9500 key T C 0 2 Y
at 9700 key Esc
at 9800 screen
at 9900 key R
at 10000 key Space
at 13500 midi 90 40 40
at 13700 midi 80 40 00
at 14000 key Space
at 17000 screen
at 17100 key R
at 17200 screen
)");
    const Screen ready(run, 1);
    ASSERT_TRUE(ready.complete());
    EXPECT_EQ(ready.ascii(7, 23, 15), "RECORD READY...");
    EXPECT_EQ(ready.ascii(32, 7, 4), "   1");
    // Copy 0 after Esc: the two-measure take, as it was saved to track 1
    const Screen copied(run, 2);
    EXPECT_EQ(copied.ascii(65, 13, 4), "   2");
    EXPECT_EQ(copied.ascii(65, 14, 4), "   2");
    // At the save prompt the field shows where the take ended; Retake starts over at 1.
    const Screen prompt(run, 3);
    EXPECT_EQ(prompt.ascii(7, 23, 27), " SAVE RECORDING to which TR");
    EXPECT_EQ(prompt.ascii(32, 7, 4), "   2");
    const Screen retake(run, 4);
    EXPECT_EQ(retake.ascii(7, 23, 15), "RECORD READY...");
    EXPECT_EQ(retake.ascii(32, 7, 4), "   1");
}
