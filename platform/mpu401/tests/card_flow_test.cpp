// The card through the command sequences the suite's programs send: the sequencer's
// count-down and take, its pause with sustain release and continue, and the diagnostics'
// recording with clock to host. Each checks the whole byte exchange the program relies on.
#include <gtest/gtest.h>

#include "track_feeder.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

TEST(CardFlow, SequencerCountDownAndTake) {
    CardHost h;
    // The settings a new 4/4 song gets.
    ASSERT_TRUE(h.command(CMD_RESET));
    ASSERT_TRUE(h.command_with_data(CMD_TEMPO, 100));
    ASSERT_TRUE(h.command_with_data(CMD_MIDI_CLOCKS_PER_BEAT, 24));
    ASSERT_TRUE(h.command_with_data(CMD_BEATS_PER_MEASURE, 4));
    ASSERT_TRUE(h.command(CMD_BENDER_ON));
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    ASSERT_TRUE(h.command(CMD_NO_ALL_NOTES_OFF));
    ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x00));
    ASSERT_TRUE(h.command(CMD_CLEAR_PLAY_COUNTERS));

    // Count-down: ten clock-to-host bytes (one measure of eighths and two more).
    ASSERT_TRUE(h.command(CMD_TIMING_IN_STOP_MODE));
    const Nanos c0 = h.now();
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
    h.run_until(c0 + ms(300));
    EXPECT_EQ(hex(h.read_all()), "FD");
    ASSERT_TRUE(h.command(CMD_METRONOME_ON));
    ASSERT_TRUE(h.command(CMD_STOP_MODE_DATA_ON));
    h.midi_in(c0 + ms(1000) - 3 * MIDI_BYTE_TIME,
              {0x90, 0x3C, 0x40});  // played early: kept with its time
    h.run_until(c0 + ms(3000));
    EXPECT_EQ(hex(h.read_all()),
              "FD FD C8 90 3C 40 FD FD FD FD FD FD FD");  // 200 clocks after the clock started
    const Nanos t0 = h.now();
    ASSERT_TRUE(h.command(0x2A));
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_OFF));
    ASSERT_TRUE(h.command(CMD_STOP_MODE_DATA_OFF));
    // The take: a note, a bend, two measure ends, with an overflow wherever 240 clocks pass
    // without an item.
    h.midi_in(t0 + ms(300) - 3 * MIDI_BYTE_TIME, {0x90, 0x40, 0x50});
    h.midi_in(t0 + ms(600) - 3 * MIDI_BYTE_TIME, {0xE0, 0x00, 0x48});
    h.midi_in(t0 + ms(2700) - 3 * MIDI_BYTE_TIME, {0x90, 0x40, 0x00});
    h.run_until(t0 + ms(4800));
    EXPECT_EQ(hex(h.read_all()), "3C 90 40 50 3C E0 00 48 F8 78 F9 3C 90 40 00 F8 B4 F9");
    ASSERT_TRUE(h.command(0x15));
    std::vector<std::uint8_t> closing;
    ASSERT_TRUE(h.command(CMD_METRONOME_OFF, &closing));
    EXPECT_EQ(hex(closing), "00 FC");
    // Clicks: beats 2-5 of the count-down, then every beat of the take from its start; the
    // take's first beat falls on the count-down's sixth and clicks once.
    std::vector<double> clicks;
    for (const auto& c : h.clicks().clicks) clicks.push_back(static_cast<double>(c.at - c0) / 1e6);
    std::vector<double> expected = {600, 1200, 1800, 2400};
    for (int beat = 0; beat <= 8; ++beat)
        expected.push_back(static_cast<double>(t0 - c0) / 1e6 + 600.0 * beat);
    EXPECT_EQ(clicks, expected);
}

TEST(CardFlow, SequencerPauseReleasesSustainAndContinues) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    ASSERT_TRUE(h.command(CMD_NO_ALL_NOTES_OFF));
    TrackFeeder f(h);
    f.set_track(
        0, {0x00, 0xB0, 0x40, 0x7F, 0x00, 0x90, 0x3C, 0x40, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFC});
    ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x01));
    ASSERT_TRUE(h.command(CMD_CLEAR_PLAY_COUNTERS));
    const Nanos t0 = h.now();
    h.write_command(0x0A);
    f.service();
    h.run_until(t0 + ms(300));
    h.write_command(0x05);
    f.service();
    h.run_for(ms(50));
    for (int ch = 0; ch < 2; ++ch) {
        ASSERT_TRUE(h.command(0xD7));
        h.write_data({static_cast<std::uint8_t>(0xB0 + ch), 0x40, 0x00});
        h.run_for(ms(25));
    }
    const Nanos resumed = h.now();
    h.write_command(0x0B);
    f.service();
    h.run_until(resumed + ms(400));
    const std::vector<OutMessage> expected = {
        {0, "B0 40 7F"},
        {0.96, "90 3C 40"},  // at the start
        {300, "80 3C 00"},   // the stop turns off the card's note
        {350, "B0 40 00"},
        {375, "B1 40 00"},  // the sustain release, sent at once
        {static_cast<double>(resumed - t0) / 1e6 + 300,
         "80 3C 00"},  // 60 more clocks after the continue
    };
    EXPECT_EQ(out_messages(h.midi_out().bytes, t0), expected);
    ASSERT_EQ(f.host.size(), 1u);
    EXPECT_EQ(f.host[0].byte, MSG_ALL_END);
}

TEST(CardFlow, DiagnosticsRecordingWithClockToHost) {
    CardHost h;
    ASSERT_TRUE(h.command_with_data(CMD_MIDI_CLOCKS_PER_BEAT, 0x18));
    ASSERT_TRUE(h.command_with_data(CMD_BEATS_PER_MEASURE, 0x04));
    ASSERT_TRUE(h.command_with_data(CMD_CLOCK_TO_HOST_RATE, 0xF0));
    ASSERT_TRUE(h.command(CMD_MEASURE_END_OFF));
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
    ASSERT_TRUE(h.command(CMD_METRONOME_ON));
    const Nanos t0 = h.now();
    ASSERT_TRUE(h.command(0x22));
    // Notes on and just after clock-to-host clocks: the timing byte stays with its message.
    h.midi_in(t0 + ms(300.1), {0x90, 0x3C, 0x40});
    h.midi_in(t0 + ms(600) - 3 * MIDI_BYTE_TIME, {0x90, 0x3C, 0x00});
    h.run_until(t0 + ms(1300));
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(h.command(0x11, &got));
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_OFF, &got));
    EXPECT_EQ(hex(got), "FD 3C 90 3C 40 FD 3C 3C 00 FD FD 8C FC");
    EXPECT_EQ(h.clicks().clicks.size(), 3u);  // 0, 600 and 1200 ms
}

}  // namespace
}  // namespace vantor::testing
