// Changes made while the card plays: the conductor's commands of every kind, the active-track
// mask, and data bytes a host writes before it has read the acknowledge.
#include <gtest/gtest.h>

#include "track_feeder.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

// A note held for 120 clocks (600 ms), then the track waits with overflows.
const std::vector<std::uint8_t> LONG_NOTE = {0x00, 0x90, 0x3C, 0x40, 0x78, 0x80, 0x3C,
                                             0x00, 0xF8, 0xF8, 0xF8, 0xF8, 0x00, 0xFC};

std::vector<double> real_time_times(const std::vector<TimedByte>& bytes, std::uint8_t value,
                                    Nanos t0) {
    std::vector<double> times;
    for (const TimedByte& b : bytes)
        if (b.byte == value) times.push_back(static_cast<double>(b.at - t0) / 1e6);
    return times;
}

TEST(CardPlayChanges, ConductorRunsCommandsBelow0x80) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> conductor;
        std::vector<OutMessage> messages;  // without real time
        double lastClockMs;                // the last MIDI clock out
        std::vector<double> stopsMs;       // MIDI Stop bytes
    };
    // The start sends FA and the first MIDI clock before the note; at 300 ms the clock's own
    // MIDI clock goes out before the conductor's command runs.
    const Case cases[] = {
        {"3C 05: stop play with MIDI Stop at 300 ms",
         {0x3C, 0x05},
         {{0.64, "90 3C 40"}, {300.64, "80 3C 00"}},
         300,
         {300.32}},
        {"3C 32: no real time from 300 ms on",
         {0x3C, 0x32, 0xF8, 0xF8},
         {{0.64, "90 3C 40"}, {600, "80 3C 00"}},
         300,
         {}},
        {"3C 04: a quiet stop at 300 ms",
         {0x3C, 0x04},
         {{0.64, "90 3C 40"}, {300.32, "80 3C 00"}},
         300,
         {}},
    };
    for (const Case& c : cases) {
        CardHost h;
        ASSERT_TRUE(h.command(CMD_NO_ALL_NOTES_OFF));
        ASSERT_TRUE(h.command(CMD_CONDUCTOR_ON));
        TrackFeeder f(h);
        f.set_conductor(c.conductor);
        f.set_track(0, LONG_NOTE);
        ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x01));
        ASSERT_TRUE(h.command(CMD_CLEAR_PLAY_COUNTERS));
        const Nanos t0 = h.now();
        h.write_command(0x0A);
        f.service();
        h.run_until(t0 + ms(2000));
        EXPECT_EQ(out_messages(h.midi_out().bytes, t0, false), c.messages) << c.what;
        const auto clocks = real_time_times(h.midi_out().bytes, MIDI_CLOCK, t0);
        ASSERT_FALSE(clocks.empty()) << c.what;
        EXPECT_NEAR(clocks.back(), c.lastClockMs, 0.5) << c.what;
        const auto stops = real_time_times(h.midi_out().bytes, MIDI_STOP, t0);
        ASSERT_EQ(stops.size(), c.stopsMs.size()) << c.what;
        for (std::size_t i = 0; i < stops.size(); ++i)
            EXPECT_NEAR(stops[i], c.stopsMs[i], 0.01) << c.what;
    }
}

// 0xEC while playing: a track that stays keeps its item, one that joins is asked at once, one
// that leaves has its notes turned off.
TEST(CardPlayChanges, ActiveTrackMaskChangesDuringPlayback) {
    const std::vector<std::uint8_t> track2 = {0x00, 0x90, 0x40, 0x40, 0x3C, 0x80, 0x40,
                                              0x00, 0xF8, 0xF8, 0xF8, 0xF8, 0x00, 0xFC};
    struct Case {
        const char* what;
        std::uint8_t startMask;
        std::uint8_t newMask;  // at 200 ms
        std::vector<OutMessage> messages;
        std::vector<std::pair<int, double>> asked;  // requests from 200 ms on
    };
    const Case cases[] = {
        {"track 2 joins",
         0x01,
         0x03,
         {{0, "90 3C 40"}, {200, "90 40 40"}, {500, "80 40 00"}, {600, "80 3C 00"}},
         {{1, 200}, {1, 200}, {1, 500}, {0, 600}}},
        {"track 2 leaves while its note sounds",
         0x03,
         0x01,
         {{0, "90 3C 40"}, {0.96, "90 40 40"}, {200, "80 40 00"}, {600, "80 3C 00"}},
         {{0, 600}}},
        {"the same mask again changes nothing",
         0x03,
         0x03,
         {{0, "90 3C 40"}, {0.96, "90 40 40"}, {300, "80 40 00"}, {600, "80 3C 00"}},
         {{1, 300}, {0, 600}}},
    };
    for (const Case& c : cases) {
        CardHost h;
        ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
        TrackFeeder f(h);
        f.set_track(0, LONG_NOTE);
        f.set_track(1, track2);
        ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, c.startMask));
        ASSERT_TRUE(h.command(CMD_CLEAR_PLAY_COUNTERS));
        const Nanos t0 = h.now();
        h.write_command(0x0A);
        f.service();
        h.run_until(t0 + ms(200));
        const std::size_t before = f.requests.size();
        h.write_command(CMD_ACTIVE_TRACKS);
        h.write_data(c.newMask);
        f.service();
        h.run_until(t0 + ms(700));
        EXPECT_EQ(out_messages(h.midi_out().bytes, t0), c.messages) << c.what;
        std::vector<std::pair<int, double>> asked;
        for (std::size_t i = before; i < f.requests.size(); ++i)
            asked.push_back({f.requests[i].byte, static_cast<double>(f.requests[i].at - t0) / 1e6});
        EXPECT_EQ(asked, c.asked) << c.what;
    }
}

// The card takes a data byte for its command as soon as the command is in, acknowledge read
// or not.
TEST(CardPlayChanges, DataWrittenBeforeTheAcknowledgeIsRead) {
    struct Case {
        std::uint8_t command;
        std::vector<std::uint8_t> data;
        std::uint8_t request;  // the request that shows it, 0 for none
        int answer;
        std::string midiOut;
    };
    const Case cases[] = {
        {CMD_TEMPO, {60}, CMD_TEMPO_REQUEST, 60, ""},
        {0xD3, {0x93, 0x3C, 0x40}, 0, -1, "93 3C 40"},
        {CMD_WANT_TO_SEND_SYSTEM, {0xF3, 0x05}, 0, -1, "F3 05"},
    };
    for (const Case& c : cases) {
        CardHost h;
        h.write_command(c.command);
        h.write_data(c.data);
        EXPECT_EQ(hex(h.read_all()), "FE") << int(c.command);
        if (c.request != 0) {
            EXPECT_EQ(h.request(c.request), c.answer) << int(c.command);
        }
        h.run_for(ms(5));
        EXPECT_EQ(hex(h.midi_out().values()), c.midiOut) << int(c.command);
    }
}

}  // namespace
}  // namespace vantor::testing
