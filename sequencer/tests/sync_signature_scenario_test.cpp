// Takes in other signatures and without the metronome, and recording and playback clocked
// by an outside device in MIDI sync.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "scenario_helpers.h"

namespace {

using namespace seqtest;
using vantor::testing::run_scenario;
using Bytes = std::vector<int>;

constexpr double CLOCK_MS = 5.0;        // tempo 100, 120 clocks per quarter
constexpr double MIDI_CLOCK_MS = 25.0;  // 24 MIDI clocks per quarter at 100 beats per minute

std::vector<double> times_of(const std::vector<CardExchange>& lines, const char* what, int value,
                             double from = 0) {
    std::vector<double> out;
    for (const auto& l : lines)
        if (l.ms >= from && l.what == what && l.value == value) out.push_back(l.ms);
    return out;
}

std::vector<int> commands_between(const std::vector<CardExchange>& lines, double from, double to) {
    std::vector<int> out;
    for (const auto& l : lines)
        if (l.what == "cmd" && l.ms >= from && l.ms < to) out.push_back(l.value);
    return out;
}

std::vector<double> click_times(const vantor::testing::ScenarioResult& run) {
    std::vector<double> out;
    for (const auto& c : vantor::testing::clicks(run)) out.push_back(c.ms);
    return out;
}

std::string at(double ms, const std::string& what) {
    char time[32];
    std::snprintf(time, sizeof time, "at %.3f ", ms);
    return time + what + "\n";
}

// MIDI Start at `start`, then `count` clocks 25 ms apart.
std::string midi_clocks(double start, int count) {
    std::string s = at(start, "midi FA");
    for (int i = 1; i <= count; ++i) s += at(start + MIDI_CLOCK_MS * i, "midi F8");
    return s;
}

// Scripts need their timed statements in time order.
std::string sorted(const std::string& script) {
    std::istringstream in(script);
    std::vector<std::pair<double, std::string>> timed;
    std::string machine;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("at ", 0) == 0)
            timed.emplace_back(std::stod(line.substr(3)), line);
        else
            machine += line + "\n";
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& t : timed) machine += t.second + "\n";
    return machine;
}

}  // namespace

TEST(Signature, TakeIn38CountsDownOneMeasureOfEighths) {
    const auto run = run_scenario("sequencer", R"(at 100 key O
at 150 key S
at 200 type 3
at 250 key Enter
at 300 type 8
at 350 key Enter
at 400 key Esc
at 500 key R
at 600 key Space
at 3000 midi 90 3C 40
at 3100 midi 80 3C 00
at 3200 key Space
at 6000 screen
at 6100 key 1
at 6200 screen
)");
    const auto lines = card_exchanges(run);
    // the signature went to the card: an eighth per metronome beat, three beats a measure
    const double e4 = command_time(lines, 0xE4, 1);
    ASSERT_GT(e4, 0);
    EXPECT_EQ(commands_between(lines, e4, 500), (std::vector<int>{0xE4, 0xE6}));

    // (8 div 8) x 3 + 2 = 5 clock-to-host messages: the first, then four more
    const auto clocks = times_of(lines, "get", 0xFD);
    ASSERT_EQ(clocks.size(), 5u);
    const double metronomeOn = command_time(lines, 0x83);
    const double start = command_time(lines, 0x2A);
    EXPECT_GT(metronomeOn, clocks[0]);
    EXPECT_LT(metronomeOn, clocks[1]);
    EXPECT_GT(start, clocks[4]);
    EXPECT_LT(start - clocks[4], 0.1);
    // metronome beats are eighths now
    const auto clicks = click_times(run);
    ASSERT_GE(clicks.size(), 3u);
    EXPECT_GT(clicks[0], metronomeOn);
    EXPECT_NEAR(clicks[1] - clicks[0], 60 * CLOCK_MS, 0.01);
    EXPECT_NEAR(clicks[2] - clicks[1], 60 * CLOCK_MS, 0.01);

    // a 3/8 measure is 180 clocks: the space bar in the second measure stops at its end
    const double stop = command_time(lines, 0x15);
    EXPECT_GT(stop, start + 2 * 180 * CLOCK_MS);
    EXPECT_LT(stop, start + 2 * 180 * CLOCK_MS + 2);
    const Screen saved(run, 2);
    ASSERT_TRUE(saved.complete());
    EXPECT_EQ(saved.ascii(73, 7, 4), " 3/8");
    EXPECT_EQ(saved.ascii(65, 13, 4), "   2");
}

TEST(Signature, MetronomeOffForRecordingIsNotSwitchedOn) {
    // Options, Metronome twice: "Record  " -> "Rec/Play" -> "OFF     "
    const auto run = run_scenario("sequencer", R"(at 100 key O
at 150 key M
at 200 key M
at 250 key Esc
at 300 key R
at 400 key Space
at 4000 key Space
at 7000 key Esc
)");
    const auto lines = card_exchanges(run);
    const auto cmds = commands_between(lines, 300, 1e9);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), 0x83), 0);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), 0x84), 0);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), 0x2A), 1);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), 0x15), 1);
    EXPECT_TRUE(click_times(run).empty());
}

TEST(MidiSync, TakeStartedAndClockedByTheOutsideDevice) {
    std::string script = "at 100 key M\nat 150 key S\nat 200 key Esc\nat 300 key R\nat 400 key "
                         "Space\nat 500 screen\n";
    script += midi_clocks(1000, 240);
    // a note on the 31st clock, its end on the 51st, the space bar after the 150th
    script += at(1000 + 30 * MIDI_CLOCK_MS + 1, "midi 90 3C 40");
    script += at(1000 + 50 * MIDI_CLOCK_MS + 1, "midi 80 3C 00");
    script += at(1000 + 150 * MIDI_CLOCK_MS + 2, "key Space");
    script += "at 8100 screen\nat 8200 key 1\nat 8300 screen\n";
    const auto run = run_scenario("sequencer", sorted(script));
    const auto lines = card_exchanges(run);

    EXPECT_EQ(commands_between(lines, 100, 300), (std::vector<int>{0x82}));  // MIDI clock
    EXPECT_EQ(commands_between(lines, 300, 1000), (std::vector<int>{0xEC, 0xB8, 0x91, 0x20}));
    const Screen standby(run, 1);
    ASSERT_TRUE(standby.complete());
    EXPECT_EQ(standby.ascii(7, 23, 51), " RECORD MODE...MIDI SYNC...Press SpaceBar to Exit! ");
    for (int c = 40; c < 48; ++c) EXPECT_EQ(standby.attr(c, 23), 0x1F) << c;

    // nothing is recorded before MIDI Start; the note lies 150 clocks (30 MIDI clocks) after it
    for (const auto& l : lines) {
        if (l.what == "get") {
            EXPECT_GT(l.ms, 1000) << l.value;
        }
    }
    const auto gets = times_of(lines, "get", 0x90);
    ASSERT_EQ(gets.size(), 1u);

    // the space bar ends the take at once: stop record, play and MIDI, real-time affection off
    const double space = 1000 + 150 * MIDI_CLOCK_MS + 2;
    const auto stop = commands_between(lines, space, space + 1);
    EXPECT_EQ(stop, (std::vector<int>{0x15, 0x90}));
    const auto ends = times_of(lines, "get", 0xFC, space);
    EXPECT_EQ(ends.size(), 1u);

    const Screen saved(run, 3);
    EXPECT_EQ(saved.ascii(34, 13, 2), "ON");
    EXPECT_EQ(saved.ascii(65, 13, 4), "   1");  // one whole measure of 96 MIDI clocks passed
}

TEST(MidiSync, PlaybackStartsOnMidiStartAndTheSpaceBarEndsIt) {
    // a take on the internal clock first, then Sync on and play
    std::string script = R"(at 100 key R
at 200 key Space
at 4000 midi 90 3C 40
at 4500 midi 80 3C 00
at 5000 key Space
at 9100 key 1
at 9200 key End
at 9300 key +
at 9400 key M
at 9450 key S
at 9500 key Esc
at 9600 key P
at 9700 screen
)";
    script += midi_clocks(10000, 400);
    script += at(10000 + 300 * MIDI_CLOCK_MS + 3, "key Space");
    script += "at 20500 screen\n";
    const auto run = run_scenario("sequencer", sorted(script));
    const auto lines = card_exchanges(run);
    const auto messages = midi_messages(run);

    EXPECT_EQ(commands_between(lines, 9600, 10000), (std::vector<int>{0xEC, 0x91}));
    const Screen playing(run, 1);
    ASSERT_TRUE(playing.complete());
    EXPECT_EQ(playing.ascii(7, 23, 48), "PLAY MODE...MIDI SYNC...Press SpaceBar to Exit! ");

    // the looping track plays from MIDI Start, a measure (96 MIDI clocks) apart
    std::vector<double> noteOns;
    for (const auto& m : messages)
        if (m.ms > 10000 && m.bytes == Bytes{0x90, 0x3C, 0x40}) noteOns.push_back(m.ms);
    ASSERT_GE(noteOns.size(), 3u);
    EXPECT_NEAR(noteOns[1] - noteOns[0], 96 * MIDI_CLOCK_MS, 0.5);
    EXPECT_NEAR(noteOns[2] - noteOns[1], 96 * MIDI_CLOCK_MS, 0.5);
    EXPECT_NEAR(noteOns[0] - 10000, 160 * CLOCK_MS, MIDI_CLOCK_MS + 0.5);

    // the space bar: stop play and real-time affection off at once, no pause, no sustain release
    const double space = 10000 + 300 * MIDI_CLOCK_MS + 3;
    EXPECT_EQ(commands_between(lines, space, 1e9), (std::vector<int>{0x04, 0x90}));
    EXPECT_EQ(Screen(run, 2).ascii(7, 23, 37), "PLAY MODE...Press SpaceBar to Start! ");
}
