// Users' sessions with the sequencer on a scripted machine: takes, saving, playback with the
// track settings, loops, pause and continue, checked on the screen, the card exchange and
// MIDI OUT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scenario_helpers.h"

namespace {

using namespace seqtest;
using vantor::testing::run_scenario;
using Bytes = std::vector<int>;

// At tempo 100 a clock of the card's 120-per-quarter timebase lasts 5 ms.
constexpr double CLOCK_MS = 5.0;
constexpr double MEASURE_MS = 480 * CLOCK_MS;  // 4/4

// One 4/4 take: R, the space bar, a note 160 clocks and its note-off (running status) 260
// clocks after the take starts, the space bar in the first measure; saved to track 1.
constexpr const char* ONE_TAKE = R"(at 100 key R
at 200 key Space
at 4000 midi 90 3C 40
at 4500 midi 80 3C 00
at 5000 key Space
at 9000 screen
at 9100 key 1
at 9200 screen
)";

// The card data that follows each "get" of a byte; "put" bytes after the last get before them.
std::vector<Bytes> puts_after_gets(const std::vector<CardExchange>& lines, int request,
                                   double from) {
    std::vector<Bytes> items;
    bool inItem = false;
    for (const auto& l : lines) {
        if (l.ms < from) continue;
        if (l.what == "get") {
            inItem = l.value == request;
            if (inItem) items.emplace_back();
        } else if (l.what == "put" && inItem) {
            items.back().push_back(l.value);
        } else if (l.what == "cmd") {
            inItem = false;
        }
    }
    return items;
}

std::vector<double> times_of(const std::vector<CardExchange>& lines, const char* what, int value) {
    std::vector<double> out;
    for (const auto& l : lines)
        if (l.what == what && l.value == value) out.push_back(l.ms);
    return out;
}

std::vector<int> commands_from(const std::vector<CardExchange>& lines, double from) {
    std::vector<int> out;
    for (const auto& l : lines)
        if (l.what == "cmd" && l.ms >= from) out.push_back(l.value);
    return out;
}

const MidiMessage* find_message(const std::vector<MidiMessage>& messages, const Bytes& bytes,
                                double from = 0) {
    for (const auto& m : messages)
        if (m.ms >= from && m.bytes == bytes) return &m;
    return nullptr;
}

}  // namespace

TEST(Recording, TakeWithACountDownIn44IsStoredAndSavedToTrack1) {
    const std::string script = std::string(ONE_TAKE) + "at 9300 key P\nat 20000 screen\n";
    const auto run = run_scenario("sequencer", script);
    const auto lines = card_exchanges(run);

    // R: active tracks (none yet) and cleared counters; the space bar starts the count-down
    const double recordKey = 100;
    const std::vector<int> expected = {0xEC, 0xB8, 0x34, 0x95, 0x83, 0x8B,
                                       0x2A, 0x94, 0x8A, 0x15, 0x84};
    const auto cmds = commands_from(lines, recordKey);
    ASSERT_GE(cmds.size(), expected.size());
    EXPECT_EQ(std::vector<int>(cmds.begin(), cmds.begin() + static_cast<long>(expected.size())),
              expected);

    // the first clock-to-host message switches the metronome on; nine more and the take starts
    const auto clocks = times_of(lines, "get", 0xFD);
    ASSERT_EQ(clocks.size(), 10u);
    const double metronomeOn = command_time(lines, 0x83);
    const double start = command_time(lines, 0x2A);
    EXPECT_GT(metronomeOn, clocks[0]);
    EXPECT_LT(metronomeOn, clocks[1]);
    EXPECT_GT(start, clocks[9]);
    EXPECT_LT(start - clocks[9], 0.1);
    EXPECT_NEAR(clocks[9] - clocks[0], 9 * 60 * CLOCK_MS, 0.01);  // a clock message every eighth

    // the count-down's clicks come from the card once its metronome is on, a beat apart
    const auto c = vantor::testing::clicks(run);
    ASSERT_GE(c.size(), 4u);
    EXPECT_GT(c[0].ms, metronomeOn);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(c[i].ms - c[i - 1].ms, 120 * CLOCK_MS, 0.01);

    // the take stops at the end of its first measure, not at the space bar
    const double stop = command_time(lines, 0x15);
    EXPECT_GT(stop, start + MEASURE_MS);
    EXPECT_LT(stop, start + MEASURE_MS + 2);

    // the save prompt, then track 1 with one measure of 12 bytes
    const Screen prompt(run, 1);
    ASSERT_TRUE(prompt.complete());
    const std::string savePrompt =
        " SAVE RECORDING to which TRACK  (1 - 4) __?       Retake   <Esc>";
    EXPECT_EQ(prompt.ascii(7, 23, static_cast<int>(savePrompt.size())), savePrompt);
    EXPECT_EQ(prompt.attr(40, 23), 0x1F);
    EXPECT_EQ(prompt.attr(44, 23), 0x1F);
    EXPECT_EQ(prompt.attr(45, 23), 0x1E);
    EXPECT_EQ(prompt.attr(57, 23), 0x1F);
    EXPECT_EQ(prompt.attr(58, 23), 0x1E);
    EXPECT_EQ(prompt.attr(67, 23), 0x1F);
    EXPECT_EQ(prompt.attr(69, 23), 0x1F);
    EXPECT_EQ(prompt.ascii(52, 5, 6), "RECORD");
    const Screen saved(run, 2);
    EXPECT_EQ(saved.ascii(34, 13, 2), "ON");
    EXPECT_EQ(saved.ascii(65, 13, 4), "   1");
    EXPECT_EQ(saved.ascii(72, 13, 5), "   12");
    EXPECT_EQ(saved.ascii(52, 5, 6), "PLAY  ");
    EXPECT_EQ(saved.ascii(7, 23, 37), "PLAY MODE...Press SpaceBar to Start! ");

    // played back, track 1 hands the card exactly what the card recorded, running status expanded
    const double play = command_time(lines, 0x0A);
    ASSERT_GT(play, 0);
    const auto items = puts_after_gets(lines, 0xF0, play);
    const std::vector<Bytes> stored = {
        {0xA0, 0x90, 0x3C, 0x40}, {0x64, 0x80, 0x3C, 0x00}, {0xDC, 0xF9}, {0x00, 0xFC}};
    EXPECT_EQ(items, stored);
    // recorded at 160 clocks into the take, played at 160 clocks after the start
    const auto midi = midi_messages(run);
    const auto* recorded = find_message(midi, {0x90, 0x3C, 0x40});
    const auto* played = find_message(midi, {0x90, 0x3C, 0x40}, play);
    ASSERT_TRUE(recorded && played);
    EXPECT_NEAR(recorded->ms - start, 160 * CLOCK_MS, CLOCK_MS);
    EXPECT_NEAR(played->ms - play, 160 * CLOCK_MS, 0.1);
    // the play ends by itself at the track's end: stop play
    EXPECT_GT(command_time(lines, 0x05), play + MEASURE_MS);
}

TEST(Playback, TwoTracksWithChannelTranspositionAndVelocityAtTheirTimes) {
    const std::string script = std::string(ONE_TAKE) + R"(at 9300 key R
at 9400 key Space
at 13600 midi 90 40 50
at 13700 midi 40 00
at 14000 key Space
at 20000 key 2
at 20200 key Down
at 20210 key Right
at 20220 key Right
at 20230 key ]
at 20240 key Right
at 20250 key +
at 20260 key +
at 20270 key Right
at 20280 key -
at 20290 key -
at 20300 key -
at 20400 screen
at 21000 key P
at 30000 screen
)";
    const auto run = run_scenario("sequencer", script);
    const auto lines = card_exchanges(run);

    // while track 2 was recorded, track 1 played along with its measure end sent as 0xF8
    const double secondStart = command_time(lines, 0x2A, 1);
    ASSERT_GT(secondStart, 0);
    const auto alongside = puts_after_gets(lines, 0xF0, secondStart);
    ASSERT_GE(alongside.size(), 3u);
    EXPECT_EQ(alongside[2], (Bytes{0xDC, 0xF8}));

    const Screen table(run, 3);
    ASSERT_TRUE(table.complete());
    EXPECT_EQ(table.ascii(34, 14, 26), "ON     10   + 2   - 3     ");
    EXPECT_EQ(table.ascii(34, 13, 26), "ON     --    --    --     ");

    const double play = command_time(lines, 0x0A);
    ASSERT_GT(play, 0);
    const auto messages = midi_messages(run);
    // track 1 unchanged; track 2 on channel 10, note 0x40 + 2, velocity 0x50 - 3, note-off kept at 0
    const auto* t1 = find_message(messages, {0x90, 0x3C, 0x40}, play);
    const auto* t2on = find_message(messages, {0x99, 0x42, 0x4D}, play);
    const auto* t2off = find_message(messages, {0x99, 0x42, 0x00}, play);
    ASSERT_TRUE(t1 && t2on && t2off);
    EXPECT_NEAR(t1->ms - play, 160 * CLOCK_MS, 0.1);
    // the second take's note came 240 clocks after its start: stored as an overflow and 0
    const double recordedAt = find_message(messages, {0x90, 0x40, 0x50})->ms - secondStart;
    EXPECT_NEAR(t2on->ms - play, std::round(recordedAt / CLOCK_MS) * CLOCK_MS, 0.2);
    EXPECT_NEAR(t2off->ms - t2on->ms, 20 * CLOCK_MS, 1.0);  // behind track 1's note-off
    EXPECT_EQ(card_exchanges(run).back().what, "ack");
    EXPECT_EQ(find_message(messages, {0x90, 0x42, 0x4D}), nullptr);
}

TEST(Playback, LoopingTrackPauseSustainReleaseAndContinue) {
    const std::string script = std::string(ONE_TAKE) + R"(at 9300 key End
at 9400 key +
at 10000 key P
at 16000 key Space
at 16500 screen
at 18000 key Space
at 18100 screen
at 25000 key Space
at 26000 key Esc
at 26500 screen
)";
    const auto run = run_scenario("sequencer", script);
    const auto lines = card_exchanges(run);
    const auto messages = midi_messages(run);
    const double play = command_time(lines, 0x0A);
    ASSERT_GT(play, 0);

    // the loop: the note comes again every measure and the data end is never handed over
    std::vector<double> noteOns;
    for (const auto& m : messages)
        if (m.ms > play && m.bytes == Bytes{0x90, 0x3C, 0x40}) noteOns.push_back(m.ms);
    ASSERT_GE(noteOns.size(), 5u);
    EXPECT_NEAR(noteOns[0] - play, 160 * CLOCK_MS, 0.1);
    EXPECT_NEAR(noteOns[1] - noteOns[0], MEASURE_MS, 0.1);
    EXPECT_NEAR(noteOns[2] - noteOns[1], MEASURE_MS, 0.1);
    for (const auto& item : puts_after_gets(lines, 0xF0, play))
        EXPECT_NE(item, (Bytes{0x00, 0xFC}));

    // pause: stop, then the sustain pedal released on all 16 channels, 25 ms apart
    const double pause = command_time(lines, 0x05);
    EXPECT_GT(pause, 16000);
    std::vector<double> releases;
    for (int channel = 0; channel < 16; ++channel) {
        const auto* m = find_message(messages, {0xB0 + channel, 0x40, 0x00}, pause);
        ASSERT_TRUE(m) << channel;
        releases.push_back(m->ms);
    }
    EXPECT_NEAR(releases[0] - pause, 50, 1);
    for (int i = 1; i < 16; ++i) EXPECT_NEAR(releases[i] - releases[i - 1], 25, 0.5);
    const Screen paused(run, 3);
    EXPECT_EQ(paused.ascii(7, 23, 43), "Press SpaceBar to CONTINUE PLAY...    <Esc>");
    EXPECT_EQ(paused.attr(13, 23), 0x1F);
    EXPECT_EQ(paused.attr(20, 23), 0x1F);
    EXPECT_EQ(paused.attr(21, 23), 0x1E);
    EXPECT_EQ(paused.attr(46, 23), 0x1F);

    // continue: 0x0B without clearing the counters; the song goes on from where it stopped
    const double resume = command_time(lines, 0x0B);
    EXPECT_GT(resume, 18000);
    const auto afterPause = commands_from(lines, pause);
    EXPECT_EQ(std::count(afterPause.begin(), afterPause.end(), 0x0A), 0);
    EXPECT_EQ(std::count(afterPause.begin(), afterPause.end(), 0xB8), 0);
    EXPECT_EQ(std::count(afterPause.begin(), afterPause.end(), 0xD7), 32);
    EXPECT_EQ(Screen(run, 4).ascii(7, 23, 34), "PLAYING...Press SpaceBar to Stop! ");
    // the note sounding at the pause ends after the rest of its length, then the loop goes on
    const auto* off = find_message(messages, {0x80, 0x3C, 0x00}, resume);
    ASSERT_TRUE(off);
    const double beforePause = pause - noteOns[2];
    EXPECT_NEAR(off->ms - resume, 100 * CLOCK_MS - beforePause, CLOCK_MS + 0.1);
    const auto* next = find_message(messages, {0x90, 0x3C, 0x40}, resume);
    ASSERT_TRUE(next);
    EXPECT_NEAR(next->ms - off->ms, MEASURE_MS - 100 * CLOCK_MS, 0.1);

    // any key but the space bar while paused ends playback, with the stop sent again
    const double end = command_time(lines, 0x05, 2);
    EXPECT_GT(end, 26000);
    EXPECT_LT(end, 26001);
    EXPECT_EQ(Screen(run, 5).ascii(7, 23, 37), "PLAY MODE...Press SpaceBar to Start! ");
}
