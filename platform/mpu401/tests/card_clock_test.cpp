// The card's clock as the host sees it through clock-to-host bytes: tempo, timebase,
// relative tempo, the 0xE7 rate, and no drift over long runs. The metronome runs from the
// same clock.
#include <gtest/gtest.h>

#include "card_host.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

// Times (from `start`) of the clock-to-host bytes that arrive before `until`.
std::vector<Nanos> tick_times(CardHost& h, Nanos until) {
    std::vector<Nanos> times;
    const Nanos start = h.now();
    h.onEvent = [&] {
        while (h.has_byte()) {
            const std::uint8_t b = h.read();
            if (b == MSG_CLOCK_TO_HOST) times.push_back(h.now() - start);
        }
    };
    h.run_until(start + until);
    h.onEvent = nullptr;
    return times;
}

TEST(CardClock, ClockToHostEverySixtyClocksByDefault) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
    const auto t = tick_times(h, ms(3000) + 1);
    ASSERT_EQ(t.size(), 10u);
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i], ms(300) * static_cast<Nanos>(i + 1));
}

TEST(CardClock, ClockToHostRateCountsQuarterClocks) {
    struct Case {
        std::uint8_t rate;
        std::vector<Nanos> gapsMs;  // at tempo 100, 5 ms a clock
    };
    const Case cases[] = {
        {4, {5, 5, 5, 5}},     {6, {10, 5, 10, 5}},  // 1.5 clocks on average
        {8, {10, 10, 10, 10}}, {2, {5, 5, 5, 5}},    // below one clock: every clock
        {0, {320, 320}},                             // 256 quarter clocks
    };
    for (const Case& c : cases) {
        CardHost h;
        ASSERT_TRUE(h.command_with_data(CMD_CLOCK_TO_HOST_RATE, c.rate));
        ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
        Nanos total = 0;
        for (Nanos g : c.gapsMs) total += g;
        const auto t = tick_times(h, ms(static_cast<double>(total)) + 1);
        ASSERT_GE(t.size(), c.gapsMs.size()) << "rate " << int(c.rate);
        Nanos previous = 0;
        for (std::size_t i = 0; i < c.gapsMs.size(); ++i) {
            EXPECT_EQ(t[i] - previous, ms(static_cast<double>(c.gapsMs[i])))
                << "rate " << int(c.rate) << " tick " << i;
            previous = t[i];
        }
    }
}

TEST(CardClock, TempoTimebaseAndRelativeTempoSetTheClockWithoutDrift) {
    struct Case {
        int tempo;
        std::uint8_t timebase;  // 0xC2-0xC8
        std::uint8_t relative;
        int clocksPerQuarter;
        Nanos quarter;  // exact length of a quarter note
    };
    const Case cases[] = {
        {60, 0xC8, 0x40, 192, ms(1000)},  // 5.208 ms a clock
        {100, 0xC5, 0x40, 120, ms(600)},  // 5 ms
        {120, 0xC3, 0x40, 72, ms(500)},
        {100, 0xC5, 0x20, 120, ms(1200)},  // relative tempo 1:2 doubles the clock period
        {100, 0xC5, 0x80, 120, ms(300)},
        {97, 0xC4, 0x40, 96, 60'000'000'000LL / 97},  // no whole number of ns a clock
    };
    for (const Case& c : cases) {
        CardHost h;
        ASSERT_TRUE(h.command_with_data(CMD_TEMPO, static_cast<std::uint8_t>(c.tempo)));
        ASSERT_TRUE(h.command(c.timebase));
        ASSERT_TRUE(h.command_with_data(CMD_RELATIVE_TEMPO, c.relative));
        ASSERT_TRUE(h.command_with_data(CMD_CLOCK_TO_HOST_RATE, 4));  // every clock
        ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
        const int quarters = 20;
        const auto t = tick_times(h, c.quarter * quarters + 1);
        ASSERT_EQ(t.size(), static_cast<std::size_t>(c.clocksPerQuarter * quarters))
            << "tempo " << c.tempo;
        // Clock k falls at floor(k x period): exact at every quarter note, however long the run.
        for (int q = 1; q <= quarters; ++q)
            EXPECT_EQ(t[static_cast<std::size_t>(q * c.clocksPerQuarter - 1)], c.quarter * q)
                << "tempo " << c.tempo << " quarter " << q;
    }
}

TEST(CardClock, TempoChangeTakesEffectFromTheLastClock) {
    CardHost h;
    ASSERT_TRUE(h.command_with_data(CMD_CLOCK_TO_HOST_RATE, 4));
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
    h.run_for(ms(12));  // clocks at 5 and 10 ms
    h.read_all();
    ASSERT_TRUE(h.command_with_data(CMD_TEMPO, 50));  // 10 ms a clock
    const auto t = tick_times(h, ms(40));
    // From the clock at 10 ms (2 ms before the change): 20, 30, 40, 50 ms.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], ms(8));
    EXPECT_EQ(t[1], ms(18));
    EXPECT_EQ(t[3], ms(38));
}

TEST(CardClock, MetronomeClicksOnEveryBeatAndAccentsTheMeasure) {
    struct Case {
        std::uint8_t on;      // 0x83 or 0x85
        int clocksPerBeat;    // 0xE4 data (MIDI clocks)
        int beatsPerMeasure;  // 0xE6 data
        Nanos beat;
        std::vector<bool> accents;
    };
    const Case cases[] = {
        {CMD_METRONOME_ON,
         12,
         8,
         ms(300),
         {false, false, false, false, false, false, false, false, false}},
        {CMD_METRONOME_ACCENT, 24, 4, ms(600), {true, false, false, false, true, false}},
        {CMD_METRONOME_ACCENT, 12, 3, ms(300), {true, false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        CardHost h;
        ASSERT_TRUE(h.command_with_data(CMD_MIDI_CLOCKS_PER_BEAT,
                                        static_cast<std::uint8_t>(c.clocksPerBeat)));
        ASSERT_TRUE(h.command_with_data(CMD_BEATS_PER_MEASURE,
                                        static_cast<std::uint8_t>(c.beatsPerMeasure)));
        ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
        ASSERT_TRUE(h.command(c.on));
        const Nanos start = h.now();
        ASSERT_TRUE(h.command(0x02));  // MIDI start: the clock runs, the first beat is now
        h.run_until(start + c.beat * static_cast<Nanos>(c.accents.size() - 1) + 1);
        const auto& clicks = h.clicks().clicks;
        ASSERT_EQ(clicks.size(), c.accents.size());
        for (std::size_t i = 0; i < clicks.size(); ++i) {
            EXPECT_EQ(clicks[i].at - start, c.beat * static_cast<Nanos>(i));
            EXPECT_EQ(clicks[i].accent, c.accents[i]) << "click " << i;
        }
        EXPECT_TRUE(h.midi_out().bytes.empty()) << "the metronome is not MIDI data";
        ASSERT_TRUE(h.command(CMD_METRONOME_OFF));
        h.run_for(ms(2000));
        EXPECT_EQ(h.clicks().clicks.size(), c.accents.size());
    }
}

TEST(CardClock, MetronomeIsSilentWhileTheClockStands) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_METRONOME_ON));
    h.run_for(ms(2000));
    EXPECT_TRUE(h.clicks().clicks.empty());
    ASSERT_TRUE(h.command(0x02));
    h.run_for(ms(700));
    EXPECT_EQ(h.clicks().clicks.size(), 3u);  // 0, 300, 600 ms
    ASSERT_TRUE(h.command(0x01));             // MIDI stop: the clock stops
    h.run_for(ms(2000));
    EXPECT_EQ(h.clicks().clicks.size(), 3u);
}

}  // namespace
}  // namespace vantor::testing
