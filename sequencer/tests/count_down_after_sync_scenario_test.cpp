// A take on the internal clock after a playback an outside sequencer clocked: the card's
// clock stood still once that playback ended, so the count-down starts on its own grid.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scenario_helpers.h"

namespace {

using namespace seqtest;
using vantor::testing::CardExchange;
using vantor::testing::run_scenario;

constexpr double MIDI_CLOCK_MS = 25.0;  // 24 MIDI clocks per quarter at 100 beats per minute

std::string at(double ms, const std::string& what) {
    char time[32];
    std::snprintf(time, sizeof time, "at %.3f ", ms);
    return time + what + "\n";
}

std::vector<double> gets_of(const std::vector<CardExchange>& lines, int value, double from) {
    std::vector<double> out;
    for (const auto& l : lines)
        if (l.ms >= from && l.what == "get" && l.value == value) out.push_back(l.ms);
    return out;
}

std::vector<double> clicks_from(const vantor::testing::ScenarioResult& run, double from) {
    std::vector<double> out;
    for (const auto& click : vantor::testing::clicks(run))
        if (click.ms >= from) out.push_back(click.ms);
    return out;
}

TEST(CountDownAfterSync, CountDownAndTakeKeepTheirGrid) {
    // A take on the internal clock, saved to track 1 and looped; Sync on; P; the outside
    // sequencer starts and clocks for ten seconds; the space bar ends the playback at 7.5 s
    // while its clocks go on; Sync off; then R and Space for a new take.
    std::string script = "at 100 key R\nat 200 key Space\nat 4000 midi 90 3C 40\n"
                         "at 4500 midi 80 3C 00\nat 5000 key Space\nat 9100 key 1\n"
                         "at 9200 key End\nat 9300 key +\nat 9400 key M\nat 9450 key S\n"
                         "at 9500 key Esc\nat 9600 key P\n";
    script += at(10000, "midi FA");
    const double space = 10000 + 300 * MIDI_CLOCK_MS + 3;
    bool spaced = false;
    for (int i = 1; i <= 400; ++i) {
        const double t = 10000 + MIDI_CLOCK_MS * i;
        if (!spaced && t > space) {
            script += at(space, "key Space");
            spaced = true;
        }
        script += at(t, "midi F8");
    }
    script += "at 20500 key M\nat 20550 key S\nat 20600 key Esc\n"
              "at 21000 key R\nat 21100 key Space\nat 26000 key Space\nat 30000 key Esc\n";
    const auto run = run_scenario("sequencer", script);
    const auto lines = card_exchanges(run);

    const double internal = command_time(lines, 0x80);
    ASSERT_GT(internal, 20500) << "Sync off selects the internal clock";
    double countDown = -1;  // the count-down's clock to host on
    for (const auto& l : lines)
        if (l.what == "cmd" && l.value == 0x95 && l.ms > 21000) {
            countDown = l.ms;
            break;
        }
    ASSERT_GT(countDown, 21000);

    // Clock to host every 300 ms from the 0x95: ten of them, then the take starts.
    const auto ticks = gets_of(lines, 0xFD, countDown);
    ASSERT_GE(ticks.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(ticks[i] - countDown, 300.0 * static_cast<double>(i + 1), 0.1) << "tick " << i;
    double take = -1;
    for (const auto& l : lines)
        if (l.what == "cmd" && l.value == 0x2A && l.ms > countDown) {
            take = l.ms;
            break;
        }
    ASSERT_GT(take, countDown);
    EXPECT_NEAR(take - ticks[9], 0, 0.1);

    // Clicks: every beat of the count-down after the metronome is on, then the take's first
    // beat a whole beat after the last of them, and on 600 ms from there.
    const auto clicks = clicks_from(run, countDown);
    ASSERT_GE(clicks.size(), 6u);
    const std::vector<double> countDownClicks = {600, 1200, 1800, 2400};
    for (std::size_t i = 0; i < countDownClicks.size(); ++i)
        EXPECT_NEAR(clicks[i] - countDown, countDownClicks[i], 0.1) << "click " << i;
    EXPECT_NEAR(clicks[4] - clicks[3], 600, 0.1) << "the take's first click";
    EXPECT_NEAR(clicks[4], take, 0.1);
    EXPECT_NEAR(clicks[5] - clicks[4], 600, 0.1);
}

}  // namespace
