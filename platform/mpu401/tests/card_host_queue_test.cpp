// A host that stops reading while the card plays and records: the queue towards it fills with
// recorded data, the card leaves out whole recorded messages and counts them, and every
// request, acknowledge and mark is still there when the host reads again, so playback goes on.
#include <gtest/gtest.h>

#include "track_feeder.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

// Counts the acknowledges the host reads.
class AckCounter final : public CardObserver {
public:
    void on_command(std::uint8_t, Nanos) override { ++commands; }
    void on_ack(Nanos) override { ++acks; }
    void on_put(std::uint8_t, Nanos) override {}
    void on_get(std::uint8_t, Nanos) override {}
    int commands = 0;
    int acks = 0;
};

TEST(CardHostQueue, PlaybackGoesOnAfterTheHostQueueFilledUp) {
    CardHost h;
    AckCounter exchange;
    h.card().set_observer(&exchange);
    ASSERT_TRUE(h.command(CMD_NO_REAL_TIME));
    ASSERT_TRUE(h.command(CMD_EXCLUSIVE_TO_HOST_ON));
    ASSERT_TRUE(h.command(CMD_MEASURE_END_OFF));  // the feeder would take T F9 for a request
    TrackFeeder f(h);
    // A note every 100 ms for ten seconds.
    std::vector<std::uint8_t> track;
    for (int i = 0; i < 50; ++i)
        track.insert(track.end(), {0x14, 0x90, 0x3C, 0x40, 0x14, 0x80, 0x3C, 0x00});
    track.insert(track.end(), {0x00, 0xFC});
    f.set_track(0, track);
    ASSERT_TRUE(h.command_with_data(CMD_ACTIVE_TRACKS, 0x01));
    ASSERT_TRUE(h.command(CMD_CLEAR_PLAY_COUNTERS));
    const Nanos t0 = h.now();
    h.write_command(0x2A);  // overdub: play and record
    f.service();

    // Twenty exclusives of 1000 data bytes back to back at MIDI IN, 20040 bytes in all (6.4 s
    // of the line), while the host reads nothing from 1 s to 9 s.
    constexpr int EXCLUSIVES = 20;
    constexpr int LENGTH = 1000;
    std::vector<std::uint8_t> flood;
    for (int m = 0; m < EXCLUSIVES; ++m) {
        flood.push_back(0xF0);
        for (int i = 0; i < LENGTH; ++i) flood.push_back(static_cast<std::uint8_t>((m + i) & 0x7F));
        flood.push_back(0xF7);
    }
    h.midi_in(t0 + ms(1000), flood);
    h.run_until(t0 + ms(1000));
    h.onEvent = nullptr;
    h.run_until(t0 + ms(8000));
    // A command in the middle of it: its acknowledge waits behind the data.
    h.write_command(CMD_BENDER_ON);
    h.run_until(t0 + ms(9000));
    h.onEvent = [&] { f.service(); };
    f.service();
    h.run_until(t0 + ms(12000));

    // Playback went on: every note, and all end once.
    std::size_t noteOns = 0, noteOffs = 0;
    for (const OutMessage& m : out_messages(h.midi_out().bytes, t0, false)) {
        noteOns += m.bytes == "90 3C 40";
        noteOffs += m.bytes == "80 3C 00";
    }
    EXPECT_EQ(noteOns, 50u);
    EXPECT_EQ(noteOffs, 50u);
    std::size_t allEnds = 0;
    for (const TimedByte& b : f.host) allEnds += b.byte == MSG_ALL_END;
    EXPECT_EQ(allEnds, 1u);
    EXPECT_EQ(exchange.acks, exchange.commands) << "every command acknowledged";

    // The take: overflows, and whole exclusives only, each exactly as it came.
    std::size_t kept = 0;
    const auto& got = f.host;

    for (std::size_t i = 0; i < got.size(); ++i) {
        const std::uint8_t b = got[i].byte;
        if (b == MSG_OVERFLOW || b == MSG_ALL_END) continue;
        ASSERT_EQ(b, MSG_SYSTEM_PREFIX) << "at " << i;
        ASSERT_LT(i + LENGTH + 2, got.size());
        ASSERT_EQ(got[i + 1].byte, 0xF0) << "at " << i;
        const int first = got[i + 2].byte;
        for (int k = 0; k < LENGTH; ++k)
            ASSERT_EQ(got[i + 2 + static_cast<std::size_t>(k)].byte, (first + k) & 0x7F)
                << "exclusive from " << i;
        ASSERT_EQ(got[i + 2 + LENGTH].byte, 0xF7);
        i += 2 + LENGTH;
        ++kept;
    }
    EXPECT_LT(kept, static_cast<std::size_t>(EXCLUSIVES)) << "the queue never filled";
    EXPECT_GE(kept, 16u);  // what fits in 16384 bytes, and what came after the host read again
    EXPECT_EQ(h.card().dropped_messages(), EXCLUSIVES - kept);
    // The user hears of it once, when the machine shuts down.
    ::testing::internal::CaptureStderr();
    h.card().shutdown();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vantor: card at 330h: " + std::to_string(EXCLUSIVES - kept) +
                  " recorded MIDI messages, UART-mode bytes or timer ticks were dropped: the "
                  "program did not read them in time\n");
}

}  // namespace
}  // namespace vantor::testing
