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
