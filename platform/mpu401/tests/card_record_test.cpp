// Recording: the host byte stream of a take (timing bytes, overflow, measure ends, the
// closing mark), running status within a take, and record standby.
#include <gtest/gtest.h>

#include "card_host.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

constexpr Nanos NOTE_TIME = 3 * MIDI_BYTE_TIME;  // a three-byte message on the line

// Starts a take with 0x22 and returns its start.
Nanos start_take(CardHost& h) {
    const Nanos t0 = h.now();
    EXPECT_TRUE(h.command(0x22));
    return t0;
}

// A note whose last byte is complete `msAfter` ms after `t0`.
void note_at(CardHost& h, Nanos t0, double msAfter,
             std::vector<std::uint8_t> bytes = {0x90, 0x3C, 0x40}) {
    h.midi_in(t0 + ms(msAfter) - static_cast<Nanos>(bytes.size()) * MIDI_BYTE_TIME, bytes);
}

TEST(CardRecord, TakeStreamTimingBytesOverflowAndMarks) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::uint8_t>> setup;  // commands, with their data byte
        std::vector<double> notesMs;                   // note completion times
        double stopMs;
        std::string host;  // everything after the take's start acknowledge
    };
    const Case cases[] = {
        {"a note after 100 clocks", {}, {502}, 600, "64 90 3C 40 FE 14 FC"},
        {"500 silent clocks", {{CMD_MEASURE_END_OFF}}, {2502}, 2600, "F8 F8 14 90 3C 40 FE 14 FC"},
        {"an empty take", {{CMD_MEASURE_END_OFF}}, {}, 2600, "F8 F8 FE 28 FC"},
        {"measure ends by the metronome settings",
         {{CMD_MIDI_CLOCKS_PER_BEAT, 6}, {CMD_BEATS_PER_MEASURE, 2}},  // 60 clocks a measure
         {502},
         650,
         "3C F9 28 90 3C 40 14 F9 FE 0A FC"},
        {"overflow and measure end at the same clock", {}, {}, 2401, "F8 F8 00 F9 FE 00 FC"},
        {"running status within the take",
         {},
         {10, 20, 30},
         40,
         "02 90 3C 40 02 3C 40 02 3C 40 FE 02 FC"},
    };
    for (const Case& c : cases) {
        CardHost h;
        for (const auto& s : c.setup) {
            ASSERT_TRUE(h.command(s[0]));
            if (s.size() > 1) h.write_data(s[1]);
        }
        const Nanos t0 = start_take(h);
        for (double n : c.notesMs) note_at(h, t0, n);
        h.run_until(t0 + ms(c.stopMs));
        h.write_command(0x11);
        EXPECT_EQ(hex(h.read_all()), c.host) << c.what;
        h.run_for(ms(1000));
        EXPECT_EQ(hex(h.read_all()), "") << c.what << ": nothing after the take";
    }
}

TEST(CardRecord, RunningStatusOnlyRepeatsTheSameStatus) {
    CardHost h;
    const Nanos t0 = start_take(h);
    h.midi_in(t0 + ms(1),
              {0x90, 0x3C, 0x40, 0x91, 0x3C, 0x40, 0x3E, 0x40, 0x90, 0x3C, 0x00, 0xC0, 0x05, 0x06});
    h.run_until(t0 + ms(10));
    EXPECT_EQ(hex(h.read_all()), "00 90 3C 40 00 91 3C 40 00 3E 40 00 90 3C 00 01 C0 05 00 06");
}

// After a system message, a mark or an overflow the host has no status in hand: the next
// message carries its own, even with the status of the one before.
TEST(CardRecord, RunningStatusStartsAgainAfterSystemMessagesMarksAndOverflows) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> setup;
        std::vector<std::uint8_t> between;  // MIDI IN at 100 ms; notes at 10 and 1500 ms
        std::string host;
    };
    const Case cases[] = {
        {"exclusive",
         {CMD_EXCLUSIVE_TO_HOST_ON},
         {0xF0, 0x01, 0xF7},
         "02 90 3C 40 FF F0 01 F7 F8 3A 90 3C 00"},
        {"system common",
         {CMD_COMMON_TO_HOST},
         {0xF3, 0x05},
         "02 90 3C 40 FF F3 05 F8 3A 90 3C 00"},
        {"real time", {CMD_REAL_TIME_TO_HOST}, {MIDI_CONTINUE}, "02 90 3C 40 FF FB F8 3A 90 3C 00"},
        {"an overflow alone", {}, {}, "02 90 3C 40 F8 3A 90 3C 00"},
    };
    for (const Case& c : cases) {
        CardHost h;
        for (std::uint8_t command : c.setup) ASSERT_TRUE(h.command(command));
        const Nanos t0 = start_take(h);
        note_at(h, t0, 10);
        if (!c.between.empty()) h.midi_in(t0 + ms(100), c.between);
        note_at(h, t0, 1500, {0x90, 0x3C, 0x00});
        h.run_until(t0 + ms(1600));
        EXPECT_EQ(hex(h.read_all()), c.host) << c.what;
    }
    // And a measure end: one-beat measures of 60 clocks.
    CardHost h;
    ASSERT_TRUE(h.command_with_data(CMD_BEATS_PER_MEASURE, 1));
    const Nanos t0 = start_take(h);
    note_at(h, t0, 10);
    note_at(h, t0, 400, {0x90, 0x3C, 0x00});
    h.run_until(t0 + ms(450));
    EXPECT_EQ(hex(h.read_all()), "02 90 3C 40 3A F9 14 90 3C 00");
}

TEST(CardRecord, StopClosesTheTakeAfterTheAcknowledge) {
    CardHost h;
    const Nanos t0 = start_take(h);
    h.run_until(t0 + ms(150));  // 30 clocks
    h.write_command(0x11);
    EXPECT_EQ(hex(h.read_all()), "FE 1E FC");
    h.run_for(ms(10));
    const auto out = h.midi_out().values();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), MIDI_START);
    EXPECT_EQ(out.back(), MIDI_STOP);
}

TEST(CardRecord, StandbyStartsAtTheNextStart) {
    CardHost h;
    ASSERT_TRUE(h.command(0x20));
    h.midi_in(h.now() + ms(100), {0x90, 0x3C, 0x40});
    h.run_for(ms(500));
    EXPECT_EQ(hex(h.read_all()), "") << "a standby take records nothing";
    const Nanos t0 = h.now();
    ASSERT_TRUE(h.command(0x02));  // MIDI start
    note_at(h, t0, 51);
    h.run_until(t0 + ms(60));
    EXPECT_EQ(hex(h.read_all()), "0A 90 3C 40");
}

TEST(CardRecord, OverdubRecordsWhileTracksPlay) {
    CardHost h;
    ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x01));
    ASSERT_TRUE(h.command(CMD_CLEAR_PLAY_COUNTERS));
    const Nanos t0 = h.now();
    h.write_command(0x2A);
    EXPECT_EQ(hex(h.read_all()), "FE F0");
    h.write_data({0x14, 0x90, 0x30, 0x40});  // plays at 100 ms
    note_at(h, t0, 201);
    h.run_until(t0 + ms(210));
    EXPECT_EQ(hex(h.read_all()), "F0 28 90 3C 40");
}

}  // namespace
}  // namespace vantor::testing
