// When the card's clock runs and where its phases start: a start of play or record runs it only
// as long as that play or record, a bare MIDI Start until a stop; 0xB8 starts the clock-to-host
// and MIDI clock phases over; a relative tempo change is reached by the graduation per beat.
#include <gtest/gtest.h>

#include "card_host.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

// Clicks and clock-to-host bytes in the `window` after the setup; the host reads every byte.
struct Counted {
    std::size_t clicks = 0;
    std::size_t ticks = 0;
};

Counted count_for(CardHost& h, Nanos window) {
    const std::size_t clicksBefore = h.clicks().clicks.size();
    Counted c;
    h.onEvent = [&] {
        while (h.has_byte())
            if (h.read() == MSG_CLOCK_TO_HOST) ++c.ticks;
    };
    h.run_for(window);
    h.onEvent = nullptr;
    c.clicks = h.clicks().clicks.size() - clicksBefore;
    return c;
}

TEST(CardClockRun, TheClockRunsAsLongAsWhatStartedIt) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> commands;  // after metronome on, 300 ms apart
        std::size_t clicks;                  // in the 3 s after the last command
        std::size_t ticks;
    };
    const Case cases[] = {
        {"play started and stopped without MIDI Stop", {0x0A, 0x04}, 0, 0},
        {"play with MIDI Start, then stop with MIDI Stop", {0x0A, 0x05}, 0, 0},
        {"continue play, then a quiet stop", {0x0B, 0x04}, 0, 0},
        {"record with MIDI Start, stopped quietly", {0x22, 0x10}, 0, 0},
        {"overdub stopped quietly", {0x2A, 0x14}, 0, 0},
        {"record stop alone while playing goes on", {0x2A, 0x10}, 10, 0},
        {"a bare MIDI Start runs until a stop", {0x02}, 10, 0},
        {"a bare MIDI Continue as well", {0x03}, 10, 0},
        {"bare start, then a stop of play that leaves nothing running", {0x02, 0x04}, 0, 0},
        {"bare start, then MIDI Stop", {0x02, 0x01}, 0, 0},
        {"bare start, then play started and stopped", {0x02, 0x08, 0x04}, 0, 0},
        {"clock to host keeps it after play stops", {0x95, 0x0A, 0x04}, 10, 10},
        {"clock to host off after play stopped", {0x95, 0x0A, 0x04, 0x94}, 0, 0},
    };
    for (const Case& c : cases) {
        CardHost h;
        ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
        ASSERT_TRUE(h.command(CMD_METRONOME_ON));
        for (std::uint8_t command : c.commands) {
            ASSERT_TRUE(h.command(command)) << c.what;
            h.run_for(ms(300));
            (void)h.read_all();
        }
        // The last command's own 300 ms are past; the window starts just after them.
        const Counted got = count_for(h, ms(3000));
        EXPECT_EQ(got.clicks, c.clicks) << c.what;
        EXPECT_EQ(got.ticks, c.ticks) << c.what;
    }
}

// A clear of the play counters starts every phase over: the next clock-to-host byte, beat and
// MIDI clock count from it, not from the clock's start.
TEST(CardClockRun, ClearPlayCountersStartsThePhasesOver) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_METRONOME_ON));
    ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x00));
    const Nanos t0 = h.now();
    ASSERT_TRUE(h.command(0x0A));  // MIDI clock out every 5 clocks (25 ms) from 0
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
    h.run_until(t0 + ms(112.5));  // between clocks 22 and 23
    (void)h.read_all();
    const std::size_t clicksBefore = h.clicks().clicks.size();
    const std::size_t outBefore = h.midi_out().bytes.size();
    ASSERT_TRUE(h.command(CMD_CLEAR_PLAY_COUNTERS));
    std::vector<Nanos> ticks;
    h.onEvent = [&] {
        while (h.has_byte())
            if (h.read() == MSG_CLOCK_TO_HOST) ticks.push_back(h.now() - t0);
    };
    h.run_until(t0 + ms(800));
    h.onEvent = nullptr;
    // Clock 22 (110 ms) was the last before the clear: 60 clocks later is clock 82.
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0], ms(410));
    EXPECT_EQ(ticks[1], ms(710));
    ASSERT_GT(h.clicks().clicks.size(), clicksBefore);
    EXPECT_EQ(h.clicks().clicks[clicksBefore].at - t0, ms(410));
    ASSERT_GT(h.midi_out().bytes.size(), outBefore);
    EXPECT_EQ(h.midi_out().bytes[outBefore].byte, MIDI_CLOCK);
    EXPECT_EQ(h.midi_out().bytes[outBefore].at - t0, ms(135));  // clock 27, not 25
}

// Beat lengths after 0xE1 with a graduation: one step of the graduation at every beat.
TEST(CardClockRun, GraduationStepsTheRelativeTempoEveryBeat) {
    struct Case {
        std::uint8_t graduation;
        std::uint8_t relative;
        std::vector<double> beatsMs;  // the first beats from the change on
    };
    // One beat = 60 clocks; at tempo 100 a clock is 5 ms x 64 / ratio.
    const double r80 = 300.0 * 64 / 80, r96 = 300.0 * 64 / 96, r112 = 300.0 * 64 / 112;
    const Case cases[] = {
        {0, 0x80, {150, 150, 150}},                             // at once
        {16, 0x80, {300, r80, r96, r112, 150, 150}},            // 64, 80, 96, 112, 128
        {16, 0x70, {300, r80, r96, r112, r112}},                // stops at its target
        {8, 0x20, {300, 300.0 * 64 / 56, 400, 480, 600, 600}},  // and down
        {100, 0x30, {300, 400, 400}},                           // never past the target
    };
    for (const Case& c : cases) {
        CardHost h;
        ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
        ASSERT_TRUE(h.command(CMD_METRONOME_ON));
        ASSERT_TRUE(h.command_with_data(CMD_GRADUATION, c.graduation));
        ASSERT_TRUE(h.command(0x02));  // clicks from now, every 300 ms at ratio 1
        ASSERT_TRUE(h.command_with_data(CMD_RELATIVE_TEMPO, c.relative));
        h.run_for(ms(4000));
        const auto& clicks = h.clicks().clicks;
        ASSERT_GT(clicks.size(), c.beatsMs.size()) << "graduation " << int(c.graduation);
        for (std::size_t i = 0; i < c.beatsMs.size(); ++i)
            EXPECT_NEAR(static_cast<double>(clicks[i + 1].at - clicks[i].at) / 1e6, c.beatsMs[i],
                        1e-3)
                << "graduation " << int(c.graduation) << " ratio " << int(c.relative) << " beat "
                << i;
    }
}

// 0xB1 and a graduation of 0 bring the ratio where it is going at once.
TEST(CardClockRun, ClearRelativeTempoAndGraduationZeroActAtOnce) {
    for (const std::uint8_t finish : {CMD_CLEAR_RELATIVE_TEMPO, CMD_GRADUATION}) {
        CardHost h;
        ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
        ASSERT_TRUE(h.command(CMD_METRONOME_ON));
        ASSERT_TRUE(h.command_with_data(CMD_GRADUATION, 4));
        ASSERT_TRUE(h.command(0x02));
        ASSERT_TRUE(h.command_with_data(CMD_RELATIVE_TEMPO, 0x20));
        h.run_for(ms(10));
        if (finish == CMD_GRADUATION)
            ASSERT_TRUE(h.command_with_data(CMD_GRADUATION, 0));  // straight to 0x20
        else
            ASSERT_TRUE(h.command(CMD_CLEAR_RELATIVE_TEMPO));  // straight back to 0x40
        h.run_for(ms(3000));
        const auto& clicks = h.clicks().clicks;
        ASSERT_GE(clicks.size(), 3u);
        const double beat = finish == CMD_GRADUATION ? 600 : 300;
        // The first beat was begun at ratio 1: 2 clocks at 5 ms, then 58 at the new ratio.
        EXPECT_NEAR(static_cast<double>(clicks[1].at - clicks[0].at) / 1e6, 10 + 58 * beat / 60,
                    1e-3);
        EXPECT_NEAR(static_cast<double>(clicks[2].at - clicks[1].at) / 1e6, beat, 1e-3);
    }
}

}  // namespace
}  // namespace vantor::testing
