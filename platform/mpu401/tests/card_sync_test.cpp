// MIDI clock sync (0x82) with real-time affection: an outside Start starts play and a standby
// take, its timing clocks drive the card's clock (five clocks each at 120 per quarter, spread
// over the measured interval), and its Stop stops both.
#include <gtest/gtest.h>

#include "track_feeder.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

// An outside sequencer: Start at `startMs`, then `clocks` timing clocks every `everyMs`
// beginning at `firstClockMs`.
void outside_clock(CardHost& h, Nanos t0, double startMs, double firstClockMs, double everyMs,
                   int clocks) {
    h.midi_in(t0 + ms(startMs), {MIDI_START});
    for (int i = 0; i < clocks; ++i) h.midi_in(t0 + ms(firstClockMs + everyMs * i), {MIDI_CLOCK});
}

TEST(CardSync, OutsideStartAndClocksDrivePlayback) {
    struct Case {
        double everyMs;  // MIDI clock interval of the outside sequencer
    };
    for (const Case c : {Case{25}, Case{10}, Case{40}}) {
        CardHost h;
        ASSERT_TRUE(h.command(CMD_CLOCK_MIDI));
        ASSERT_TRUE(h.command(CMD_AFFECTION_ON));
        ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x01));
        TrackFeeder f(h);
        f.set_track(0, {0x00, 0x90, 0x3C, 0x40, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFC});
        const Nanos t0 = h.now();
        h.run_until(t0 + ms(90));
        EXPECT_TRUE(f.requests.empty()) << "nothing plays before the outside Start";
        outside_clock(h, t0, 100, 110, c.everyMs, 40);
        h.run_until(t0 + ms(110 + c.everyMs * 40));
        // The first clock after Start is the start point; 120 clocks = 24 MIDI clocks later.
        const double first = 110.32;
        const std::vector<OutMessage> expected = {{first, "90 3C 40"},
                                                  {first + 24 * c.everyMs, "80 3C 00"}};
        EXPECT_EQ(out_messages(h.midi_out().bytes, t0), expected) << "every " << c.everyMs << " ms";
        ASSERT_EQ(f.host.size(), 1u);
        EXPECT_EQ(f.host[0].byte, MSG_ALL_END);
    }
}

TEST(CardSync, ClocksAreSpreadOverTheMidiClockInterval) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_CLOCK_MIDI));
    ASSERT_TRUE(h.command_with_data(CMD_CLOCK_TO_HOST_RATE, 4));  // a byte every clock
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
    const Nanos t0 = h.now();
    // 20 ms a MIDI clock (tempo 125): the first interval is guessed from the card's tempo
    // (25 ms), every later one measured.
    outside_clock(h, t0, 0, 10, 20, 4);
    std::vector<double> ticks;
    h.onEvent = [&] {
        while (h.has_byte())
            if (h.read() == MSG_CLOCK_TO_HOST)
                ticks.push_back(static_cast<double>(h.now() - t0 - ms(10.32)) / 1e6);
    };
    h.run_until(t0 + ms(200));
    const std::vector<double> expected = {
        5,  10, 15, 20,  // clock 0 at the first MIDI clock, 1-4 guessed
        20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76};
    EXPECT_EQ(ticks, expected);
}

TEST(CardSync, StandbyTakeStartsAndStopsWithTheOutsideSequencer) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_CLOCK_MIDI));
    ASSERT_TRUE(h.command(CMD_AFFECTION_ON));
    ASSERT_TRUE(h.command(0x20));
    const Nanos t0 = h.now();
    h.midi_in(t0 + ms(50), {0x90, 0x30, 0x40});  // before the Start: not recorded
    outside_clock(h, t0, 100, 110, 25, 3);       // clocks 0, 5 and 10 at 110.32, 135.32, 160.32
    h.midi_in(t0 + ms(110.32 + 52) - 3 * MIDI_BYTE_TIME, {0x90, 0x3C, 0x40});  // at clock 10
    h.midi_in(t0 + ms(185), {MIDI_CLOCK});                                     // clock 15
    h.midi_in(t0 + ms(198), {MIDI_STOP});                                      // after clock 17
    h.run_until(t0 + ms(400));
    EXPECT_EQ(hex(h.read_all()), "0A 90 3C 40 07 FC");
    // Nothing of the outside real time is echoed; the notes are, and the stop turns off
    // (only) what the card played.
    EXPECT_EQ(hex(h.midi_out().values()).substr(0, 17), "90 30 40 90 3C 40");
}

TEST(CardSync, WithoutAffectionOrSyncTheOutsideStartChangesNothing) {
    struct Case {
        std::vector<std::uint8_t> commands;
    };
    for (const Case& c : {Case{{CMD_CLOCK_MIDI, CMD_AFFECTION_OFF}}, Case{{CMD_AFFECTION_ON}}}) {
        CardHost h;
        for (std::uint8_t cmd : c.commands) ASSERT_TRUE(h.command(cmd));
        ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x01));
        ASSERT_TRUE(h.command(0x20));
        const Nanos t0 = h.now();
        outside_clock(h, t0, 10, 20, 25, 10);
        h.midi_in(t0 + ms(100), {0x90, 0x3C, 0x40});
        h.run_until(t0 + ms(400));
        EXPECT_EQ(hex(h.read_all()), "");
    }
}

TEST(CardSync, OutsideStopAndContinue) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_CLOCK_MIDI));
    ASSERT_TRUE(h.command(CMD_NO_ALL_NOTES_OFF));
    ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x01));
    TrackFeeder f(h);
    f.set_track(0, {0x00, 0x90, 0x3C, 0x40, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFC});
    const Nanos t0 = h.now();
    outside_clock(h, t0, 0, 10, 25, 9);  // clocks 0-40, the last at 210 ms
    h.midi_in(t0 + ms(220), {MIDI_STOP});
    h.midi_in(t0 + ms(1000), {MIDI_CONTINUE});
    for (int i = 0; i < 20; ++i) h.midi_in(t0 + ms(1010 + 25 * i), {MIDI_CLOCK});
    h.run_until(t0 + ms(2000));
    // Stop: the card's note goes off. Continue: 16 more MIDI clocks to clock 120.
    const std::vector<OutMessage> expected = {
        {10.32, "90 3C 40"}, {220.32, "80 3C 00"}, {1010 + 15 * 25 + 0.32, "80 3C 00"}};
    EXPECT_EQ(out_messages(h.midi_out().bytes, t0), expected);
}

// After a playback the outside sequencer started, the card's clock stands however the
// playback ended: the outside clocks that go on no longer drive it, and a count-down on the
// internal clock starts on its own grid.
TEST(CardSync, OutsideClocksStopDrivingTheCardWhenItsPlaybackEnds) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> outside;   // at 1000 ms, before the host's commands
        std::vector<std::uint8_t> commands;  // at 1000 ms
    };
    const Case cases[] = {
        {"the host stops play quietly and ends affection", {}, {0x04, CMD_AFFECTION_OFF}},
        {"an outside Stop", {MIDI_STOP}, {}},
        {"an outside Stop, then the host's own ending", {MIDI_STOP}, {0x04, CMD_AFFECTION_OFF}},
        {"and the internal clock", {}, {0x04, CMD_AFFECTION_OFF, CMD_CLOCK_INTERNAL}},
    };
    for (const Case& c : cases) {
        CardHost h;
        ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
        ASSERT_TRUE(h.command(CMD_METRONOME_ON));
        ASSERT_TRUE(h.command(CMD_CLOCK_MIDI));
        ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x00));
        ASSERT_TRUE(h.command(CMD_AFFECTION_ON));
        const Nanos t0 = h.now();
        outside_clock(h, t0, 100, 110, 25, 36);  // the last at 985 ms
        if (!c.outside.empty()) h.midi_in(t0 + ms(1000), c.outside);
        // The outside clocks go on (bytes reach the jack in time order).
        for (int i = 36; i < 200; ++i) h.midi_in(t0 + ms(110 + 25.0 * i), {MIDI_CLOCK});
        h.run_until(t0 + ms(1001));
        const std::size_t clicksDuringPlay = h.clicks().clicks.size();
        EXPECT_EQ(clicksDuringPlay, 3u) << c.what;  // 110, 410 and 710 ms
        for (std::uint8_t command : c.commands) ASSERT_TRUE(h.command(command)) << c.what;
        (void)h.read_all();
        h.run_until(t0 + ms(5200));
        EXPECT_EQ(h.clicks().clicks.size(), clicksDuringPlay) << c.what;
        EXPECT_EQ(hex(h.read_all()), "") << c.what;

        // The sequencer's count-down after it: internal clock, clock to host.
        ASSERT_TRUE(h.command(CMD_CLOCK_INTERNAL));
        const Nanos countDown = h.now();
        ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
        std::vector<Nanos> ticks;
        h.onEvent = [&] {
            while (h.has_byte())
                if (h.read() == MSG_CLOCK_TO_HOST) ticks.push_back(h.now() - countDown);
        };
        h.run_for(ms(900));
        h.onEvent = nullptr;
        EXPECT_EQ(ticks, (std::vector<Nanos>{ms(300), ms(600), ms(900)})) << c.what;
    }
}

}  // namespace
}  // namespace vantor::testing
