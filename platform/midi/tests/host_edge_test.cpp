// The edge between the card's jacks and a host port, on a bare scheduler: what leaves for the
// host and when, and how host input reaches the card as a 31250-baud wire would carry it.
#include <gtest/gtest.h>

#include "fake_host_midi.h"
#include "machine/scheduler.h"
#include "midi/host_edge.h"

using namespace vantor;
using vantor::testing::FakeOutPort;
using vantor::testing::SentMessage;

namespace {

struct RecordingIn final : MidiByteSink {
    std::vector<std::pair<std::uint8_t, Nanos>> bytes;
    void midi_byte(std::uint8_t byte, Nanos start) override { bytes.emplace_back(byte, start); }
};

constexpr Nanos MS = NS_PER_MS;
constexpr Nanos B = MIDI_BYTE_TIME;

}  // namespace

TEST(HostOutSink, MessagesLeaveWholeAtTheirFirstByteTimePlusTheLatency) {
    FakeOutPort port;
    const Nanos toHost = 1'000 * MS, latency = 3 * MS;
    HostOutSink sink(port, toHost, latency);
    // A note, a running-status note with a clock between its bytes, a System Exclusive.
    const std::pair<std::uint8_t, Nanos> wire[] = {
        {0x90, 0},       {0x3C, B},           {0x40, 2 * B},
        {0x3E, 10 * MS}, {0xF8, 10 * MS + B}, {0x50, 10 * MS + 2 * B},
        {0xF0, 20 * MS}, {0x7D, 20 * MS + B}, {0xF7, 20 * MS + 2 * B}};
    for (auto [byte, start] : wire) sink.midi_byte(byte, start);
    const std::vector<SentMessage> expected = {
        {{0x90, 0x3C, 0x40}, toHost + latency},
        {{0xF8}, toHost + latency + 10 * MS + B},
        {{0x90, 0x3E, 0x50}, toHost + latency + 10 * MS},
        {{0xF0, 0x7D, 0xF7}, toHost + latency + 20 * MS},
    };
    EXPECT_EQ(port.sent, expected);
}

TEST(HostMetronomeSink, AClickIsAShortNoteOnItsOwnChannel) {
    FakeOutPort port;
    MetronomeNotes notes;
    notes.accentNote = 34, notes.normalNote = 33, notes.channel = 15;
    HostMetronomeSink sink(port, 0, 1 * MS, notes);
    sink.metronome_click(true, 100 * MS);
    sink.metronome_click(false, 600 * MS);
    const std::vector<SentMessage> expected = {
        {{0x9F, 34, notes.accentVelocity}, 101 * MS},
        {{0x8F, 34, 0x40}, 101 * MS + HostMetronomeSink::CLICK_LENGTH},
        {{0x9F, 33, notes.normalVelocity}, 601 * MS},
        {{0x8F, 33, 0x40}, 601 * MS + HostMetronomeSink::CLICK_LENGTH},
    };
    EXPECT_EQ(port.sent, expected);
}

struct InputFeedFixture : ::testing::Test {
    Scheduler scheduler;
    RecordingIn card;
    int wakes = 0;
    // Host stamps are machine time plus 5 s here.
    HostInputFeed feed{scheduler, card, [](Nanos host) { return host - 5'000 * MS; },
                       [this] { ++wakes; }};
    void host(std::vector<std::uint8_t> bytes, Nanos machineTime) {
        feed.host_bytes(bytes.data(), bytes.size(), machineTime + 5'000 * MS);
        feed.host_flush();
    }
    void run_to(Nanos now) {
        scheduler.set_now(now);
        feed.drain(now);
        scheduler.run_due(now);
    }
};

TEST_F(InputFeedFixture, AHostBurstIsSpreadAtWireSpeedAndNeverAheadOfTheMachine) {
    host({0x90, 0x3C, 0x40}, 10 * MS);  // one JACK event: three bytes with one stamp
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(card.bytes.empty()) << "nothing moves until the machine thread drains";
    run_to(10 * MS + B);  // the third byte is not due yet
    const std::vector<std::pair<std::uint8_t, Nanos>> firstTwo = {{0x90, 10 * MS},
                                                                  {0x3C, 10 * MS + B}};
    EXPECT_EQ(card.bytes, firstTwo);
    // The machine's timer brings the last byte at its wire time, even with no new input.
    ASSERT_EQ(scheduler.next_due(), 10 * MS + 2 * B);
    run_to(50 * MS);
    ASSERT_EQ(card.bytes.size(), 3u);
    EXPECT_EQ(card.bytes[2], (std::pair<std::uint8_t, Nanos>{0x40, 10 * MS + 2 * B}));
}

TEST_F(InputFeedFixture, StampsAreKeptWhenTheMachineDrainsLateAndOrderIsKept) {
    host({0xF8}, 1 * MS);
    host({0xF8}, 2 * MS);
    host({0xFA}, 2 * MS + 100 * NS_PER_US);  // closer than a byte time: waits its turn
    host({0xF8}, 1 * MS + 500 * NS_PER_US);  // a host stamp going backwards stays in order
    run_to(40 * MS);  // the machine was busy: the bytes still carry their arrival times
    const std::vector<std::pair<std::uint8_t, Nanos>> expected = {
        {0xF8, 1 * MS}, {0xF8, 2 * MS}, {0xFA, 2 * MS + B}, {0xF8, 2 * MS + 2 * B}};
    EXPECT_EQ(card.bytes, expected);
    EXPECT_FALSE(scheduler.next_due() != NEVER) << "no timer left armed";
}

TEST_F(InputFeedFixture, AFullQueueDropsAndCountsInsteadOfBlockingTheHost) {
    std::vector<std::uint8_t> flood(HostInputFeed::QUEUE_SIZE + 10, 0xFE);
    host(flood, 0);
    EXPECT_EQ(feed.dropped(), 10u);
    run_to(10'000 * MS);
    EXPECT_EQ(card.bytes.size(), HostInputFeed::QUEUE_SIZE);
}
