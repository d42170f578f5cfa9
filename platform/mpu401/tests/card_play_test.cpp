// Playback in intelligent mode: track data requests one at a time, timing bytes, running
// status per track, overflow and mark items, all end, stop and continue, MIDI real time and
// clock out, want to send data. At tempo 100 one clock is 5 ms.
#include <gtest/gtest.h>

#include "track_feeder.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

// The usual start: active tracks, clear play counters, then the given start command.
Nanos start_play(CardHost& h, std::uint8_t mask, std::uint8_t start = 0x0A) {
    EXPECT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, mask));
    EXPECT_TRUE(h.command(CMD_CLEAR_PLAY_COUNTERS));
    const Nanos t0 = h.now();
    h.write_command(start);
    return t0;
}

TEST(CardPlay, MultiTrackSongPlaysAtItsTimesWithRunningStatusPerTrack) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    TrackFeeder f(h);
    f.set_track(0, {0x00, 0x90, 0x3C, 0x40, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFC});
    f.set_track(
        1, {0x3C, 0x90, 0x40, 0x40, 0x3C, 0x40, 0x00, 0x3C, 0xFC});  // 0x40 0x00: running status
    const Nanos t0 = start_play(h, 0x03);
    f.service();
    h.run_until(t0 + ms(2000));
    const std::vector<OutMessage> expected = {
        {0, "90 3C 40"},
        {300, "90 40 40"},
        {600, "80 3C 00"},     // track 1 first at the same clock
        {600.96, "90 40 00"},  // then track 2, after three bytes on the line
    };
    EXPECT_EQ(out_messages(h.midi_out().bytes, t0), expected);
    // Requests: the start asks track 1, plays its event at once and asks it again, then asks
    // track 2; each later one when the track's event plays.
    std::vector<std::pair<int, double>> asked;
    for (const auto& r : f.requests)
        asked.push_back({r.byte, static_cast<double>(r.at - t0) / 1e6});
    const std::vector<std::pair<int, double>> expectedAsked = {{0, 0},   {0, 0},   {1, 0},
                                                               {1, 300}, {0, 600}, {1, 600}};
    EXPECT_EQ(asked, expectedAsked);
    // All end once, when the last track's data end is due (clock 180).
    ASSERT_EQ(f.host.size(), 1u);
    EXPECT_EQ(f.host[0].byte, MSG_ALL_END);
    EXPECT_EQ(f.host[0].at - t0, ms(900));
}

TEST(CardPlay, OnlyOneRequestIsOutstandingAtATime) {
    CardHost h;
    start_play(h, 0x05);  // tracks 1 and 3
    EXPECT_EQ(hex(h.read_all()), "FE F0");
    h.run_for(ms(50));
    EXPECT_FALSE(h.has_byte()) << "track 3 is asked only after track 1 answered";
    h.write_data({0x00, 0xFC});  // track 1 ends at once
    EXPECT_EQ(hex(h.read_all()), "F2");
    h.write_data({0x00, 0xFC});
    EXPECT_EQ(hex(h.read_all()), "FC");
}

TEST(CardPlay, OverflowAndMarkItemsOnlyTakeTime) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    TrackFeeder f(h);
    f.set_track(0, {0xF8, 0xF8, 0x00, 0x90, 0x3C, 0x40, 0x3C, 0xF9, 0x3C, 0xF8, 0x00, 0x80, 0x3C,
                    0x00, 0x00, 0xFC});
    const Nanos t0 = start_play(h, 0x01);
    f.service();
    h.run_until(t0 + ms(4000));
    const std::vector<OutMessage> expected = {{2400, "90 3C 40"}, {3000, "80 3C 00"}};
    EXPECT_EQ(out_messages(h.midi_out().bytes, t0), expected);
    std::vector<double> asked;
    for (const auto& r : f.requests) asked.push_back(static_cast<double>(r.at - t0) / 1e6);
    EXPECT_EQ(asked, (std::vector<double>{0, 1200, 2400, 2400, 2700, 3000, 3000}));
    ASSERT_EQ(f.host.size(), 1u);
    EXPECT_EQ(f.host[0].at - t0, ms(3000));
}

TEST(CardPlay, ClockKeepsCountingWhileARequestWaits) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    const Nanos t0 = start_play(h, 0x01);
    EXPECT_EQ(hex(h.read_all()), "FE F0");
    h.write_data({0x0A, 0x90, 0x3C, 0x40});  // 50 ms
    h.run_until(t0 + ms(50));
    EXPECT_EQ(hex(h.read_all()), "F0");
    h.run_until(t0 + ms(150));
    h.write_data({0x0A, 0x80, 0x3C, 0x00});  // due at 100 ms, answered at 150: plays late
    h.run_for(0);
    EXPECT_EQ(hex(h.read_all()), "F0");
    h.write_data({0x78, 0x90, 0x3E, 0x40});  // 600 ms after the event's due time, not its late play
    h.run_until(t0 + ms(1000));
    const std::vector<OutMessage> expected = {
        {50, "90 3C 40"}, {150, "80 3C 00"}, {700, "90 3E 40"}};
    EXPECT_EQ(out_messages(h.midi_out().bytes, t0), expected);
}

TEST(CardPlay, StopTurnsOffWhatTheCardTurnedOn) {
    struct Case {
        bool noAllNotesOff;
        std::vector<std::string> after;  // MIDI OUT after the stop
    };
    std::vector<std::string> allNotesOff;
    allNotesOff.push_back("FC");
    for (int ch = 0; ch < 16; ++ch)
        allNotesOff.push_back(hex({static_cast<std::uint8_t>(0xB0 + ch), 0x7B, 0x00}));
    const Case cases[] = {{false, allNotesOff}, {true, {"FC", "80 3C 00", "83 40 00"}}};
    for (const Case& c : cases) {
        CardHost h;
        if (c.noAllNotesOff) {
            ASSERT_TRUE(h.command(CMD_NO_ALL_NOTES_OFF));
        }
        TrackFeeder f(h);
        f.set_track(0, {0x00, 0x90, 0x3C, 0x40, 0x00, 0x93, 0x40, 0x50, 0x00, 0x93,
                        0x41, 0x50, 0x00, 0x83, 0x41, 0x00, 0x78, 0x80, 0x3C, 0x00});
        const Nanos t0 = start_play(h, 0x01);
        f.service();
        h.run_until(t0 + ms(100));
        const std::size_t before = out_messages(h.midi_out().bytes, 0, false).size();
        h.write_command(0x05);
        f.service();
        h.run_for(ms(100));
        std::vector<std::string> after;
        auto all = out_messages(h.midi_out().bytes, 0, true);
        bool stopped = false;
        std::size_t channelMessages = 0;
        for (const auto& m : all) {
            if (m.bytes == "FC") stopped = true;
            if (m.bytes == "F8" || m.bytes == "FA") continue;
            if (m.bytes != "FC" && channelMessages++ < before) continue;
            if (stopped) {
                after.push_back(m.bytes);
            }
        }
        EXPECT_EQ(after, c.after) << "0x30 " << c.noAllNotesOff;
    }
}

TEST(CardPlay, StopAndContinueGoOnWhereItStopped) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_NO_ALL_NOTES_OFF));
    TrackFeeder f(h);
    f.set_track(0, {0x00, 0x90, 0x3C, 0x40, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFC});
    const Nanos t0 = start_play(h, 0x01);
    f.service();
    h.run_until(t0 + ms(200));  // 40 clocks of the 120 before the note off
    h.write_command(0x05);
    f.service();
    h.run_until(t0 + ms(1200));
    h.write_command(0x0B);
    f.service();
    h.run_until(t0 + ms(2000));
    std::vector<OutMessage> clockless;
    int clocks = 0;
    for (const auto& m : out_messages(h.midi_out().bytes, t0)) {
        if (m.bytes == "F8") {
            ++clocks;
        } else {
            clockless.push_back(m);
        }
    }
    const std::vector<OutMessage> expected = {
        {0, "FA"},      {0.64, "90 3C 40"},     // the first MIDI clock goes between them
        {200.32, "FC"}, {200.64, "80 3C 00"},   // after the MIDI clock of clock 40
        {1200, "FB"},   {1600.32, "80 3C 00"},  // 80 more clocks after the continue
    };
    EXPECT_EQ(clockless, expected);
    // 24 MIDI clocks a quarter note while playing, every 25 ms: 0-200 ms, none while stopped,
    // and from the first clock after the continue on (1225 ms) to the end of the run, since
    // play goes on after all end until the host stops it.
    EXPECT_EQ(clocks, 9 + 32);
    ASSERT_EQ(f.host.size(), 1u);
    EXPECT_EQ(f.host[0].at - t0, ms(1600));
}

TEST(CardPlay, RealTimeAndMidiClockOut) {
    struct Case {
        bool noRealTime;
        int clocksInASecond;
        std::string first;
    };
    for (const Case& c : {Case{false, 41, "FA"}, Case{true, 0, ""}}) {
        CardHost h;
        if (c.noRealTime) {
            ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
        }
        const Nanos t0 = start_play(h, 0x00);
        h.run_until(t0 + ms(1000) + 1);
        const auto out = out_messages(h.midi_out().bytes, t0);
        int clocks = 0;
        for (const auto& m : out) clocks += m.bytes == "F8";
        EXPECT_EQ(clocks, c.clocksInASecond);
        if (!c.first.empty()) {
            ASSERT_GE(out.size(), 3u);
            EXPECT_EQ(out[0], (OutMessage{0, "FA"}));
            EXPECT_EQ(out[1], (OutMessage{0.32, "F8"}));
            EXPECT_EQ(out[2], (OutMessage{25, "F8"}));
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(CardPlay, PlayCounterTellsTheClocksStillToWait) {
    CardHost h;
    const Nanos t0 = start_play(h, 0x01);
    h.read_all();
    h.write_data({0x78, 0x90, 0x3C, 0x40});
    h.run_until(t0 + ms(100));
    h.read_all();
    EXPECT_EQ(h.request(0xA0), 100);
    EXPECT_EQ(h.request(0xA1), 0);
}

TEST(CardPlay, WantToSendDataGoesOutAtOnce) {
    struct Case {
        std::vector<std::uint8_t> commandsAndData;  // a command byte, then its data, ...
        std::string out;
    };
    const Case cases[] = {
        {{0xD7, 0xB0, 0x40, 0x00}, "B0 40 00"},
        {{0xD0, 0x90, 0x3C, 0x40, 0xD0, 0x3E, 0x40},
         "90 3C 40 90 3E 40"},  // running status of the track
        {{0xD2, 0xC5, 0x10}, "C5 10"},
        {{0xD0, 0xF8}, ""},  // system bytes are refused
        {{0xDF, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, "F0 7E 7F 09 01 F7"},
        {{0xDF, 0xF2, 0x10, 0x01, 0xDF, 0xF3, 0x05, 0xDF, 0xF6}, "F2 10 01 F3 05 F6"},
    };
    for (const Case& c : cases) {
        CardHost h;
        for (std::uint8_t b : c.commandsAndData) {
            if (b >= 0xD0 && b <= 0xDF)
                ASSERT_TRUE(h.command(b));
            else
                h.write_data(b);
        }
        h.run_for(ms(10));
        EXPECT_EQ(hex(h.midi_out().values()), c.out);
        EXPECT_EQ(hex(h.read_all()), "");
    }
}

TEST(CardPlay, ARequestReadBeforeAnAcknowledgeIsAnsweredFirst) {
    // The sequencer's command wait answers a track request it meets before the acknowledge,
    // then writes the command's own data: each goes where it belongs.
    CardHost h;
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    const Nanos t0 = start_play(h, 0x01);
    EXPECT_EQ(hex(h.read_all()), "FE F0");
    h.write_data({0x14, 0x90, 0x3C, 0x40});  // plays at 100 ms
    h.run_until(t0 + ms(100));
    h.write_command(0xD7);  // the next request is already queued
    EXPECT_EQ(h.read(), 0xF0);
    h.write_data({0x14, 0x80, 0x3C, 0x00});  // the track's answer
    EXPECT_EQ(h.read(), MSG_ACK);
    h.write_data({0xB0, 0x40, 0x00});  // the want-to-send message
    h.run_until(t0 + ms(300));
    const std::vector<OutMessage> expected = {
        {100, "90 3C 40"}, {100.96, "B0 40 00"}, {200, "80 3C 00"}};
    EXPECT_EQ(out_messages(h.midi_out().bytes, t0), expected);
}

TEST(CardPlay, ConductorRunsItsCommandsAtTheirTimes) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    ASSERT_TRUE(h.command(CMD_CONDUCTOR_ON));
    TrackFeeder f(h);
    // Tempo 50 after 120 clocks (600 ms), then the conductor ends 120 clocks later (at 1800 ms).
    f.set_conductor({0x78, CMD_TEMPO, 50, 0x78, 0xFC});
    f.set_track(
        0, {0x00, 0x90, 0x3C, 0x40, 0x78, 0x80, 0x3C, 0x00, 0x78, 0x90, 0x3E, 0x40, 0x00, 0xFC});
    const Nanos t0 = start_play(h, 0x01);
    f.service();
    h.run_until(t0 + ms(3000));
    // The second half runs at tempo 50: 120 clocks take 1200 ms.
    const std::vector<OutMessage> expected = {
        {0, "90 3C 40"}, {600, "80 3C 00"}, {1800, "90 3E 40"}};
    EXPECT_EQ(out_messages(h.midi_out().bytes, t0), expected);
    EXPECT_EQ(f.conductorRequests.size(), 2u);  // at the start and when its tempo change runs
    EXPECT_EQ(h.request(CMD_TEMPO_REQUEST), 50);
    // All end waits for the conductor too, which ends with the track here.
    ASSERT_EQ(f.host.size(), 1u);
    EXPECT_EQ(f.host[0].byte, MSG_ALL_END);
    EXPECT_EQ(f.host[0].at - t0, ms(1800));
    ASSERT_FALSE(f.conductorRequests.empty());
    EXPECT_EQ(f.conductorRequests[0], t0) << "the conductor is asked before the tracks";
}

TEST(CardPlay, ClearPlayMapTurnsNotesOffAndStartsTracksOver) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    ASSERT_TRUE(h.command(CMD_NO_ALL_NOTES_OFF));
    TrackFeeder f(h);
    f.set_track(0, {0x00, 0x92, 0x3C, 0x40, 0x78, 0xFC});
    const Nanos t0 = start_play(h, 0x01);
    f.service();
    h.run_until(t0 + ms(10));
    ASSERT_EQ(f.requests.size(), 2u);
    h.write_command(CMD_CLEAR_PLAY_MAP);
    f.service();
    h.run_for(ms(10));
    EXPECT_EQ(hex(h.midi_out().values()), "92 3C 40 82 3C 00");
    EXPECT_EQ(f.requests.size(), 3u) << "the track is asked for its first item again";
}

}  // namespace
}  // namespace vantor::testing
