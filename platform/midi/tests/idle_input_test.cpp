// Host MIDI input reaching a real-time machine that idles in a polling loop: the host thread's
// wake-up ends the idle sleep, and the byte reaches the card at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/pc.h"
#include "machine/host_clock.h"
#include "machine/machine.h"
#include "midi/host_edge.h"

using namespace vantor;

namespace {

// The card's MIDI IN: when a byte reached it, on the host's clock.
struct ArrivalSink final : MidiByteSink {
    std::atomic<Nanos> reached{0};
    void midi_byte(std::uint8_t, Nanos) override { reached = monotonic_now(); }
};

// The feed as attach_host_midi wires it: drained at every platform call, waking the machine.
struct FeedSource final : InputSource {
    HostInputFeed* feed = nullptr;
    void drain(Nanos now) override { feed->drain(now); }
};

}  // namespace

TEST(RealTimeIdle, AMidiByteArrivingWhileTheMachineIdlesReachesTheCardAtOnce) {
    MachineConfig config;
    Machine machine(config, ClockKind::real);
    ArrivalSink card;
    HostInputFeed feed(
        machine.scheduler(), card,
        [&](Nanos monotonic) { return machine.host_to_machine(monotonic); },
        [&] { machine.wakeup().notify(); });
    FeedSource source;
    source.feed = &feed;
    machine.add_input_source(&source);

    // Twelve bytes, each while the program has polled the keyboard long enough to be idle
    // (asleep until the next timer tick, up to 55 ms away): how long after its arrival the
    // byte reached the card, beyond the feed's constant input delay.
    std::vector<double> lateMs;
    for (int k = 0; k < 12; ++k) {
        card.reached = 0;
        Nanos arrived = 0;
        std::thread host([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            const std::uint8_t note = 0x90;
            arrived = monotonic_now();
            feed.host_bytes(&note, 1, arrived);
            feed.host_flush();
        });
        while (card.reached == 0) (void)bios_key_ready();
        host.join();
        lateMs.push_back(static_cast<double>(card.reached - arrived - feed.input_delay()) /
                         NS_PER_MS);
    }
    std::sort(lateMs.begin(), lateMs.end());
    EXPECT_LT(lateMs.front(), 1.0) << "quickest of twelve";
    // A machine that missed the wake-up would take each only at its next tick, up to 55 ms
    // later (half of them more than 27 ms); a loaded host may be slow to run the woken thread
    // now and then, so only the quickest must be at once.
    EXPECT_LT(lateMs[6], 5.0) << "median of twelve";
    machine.remove_input_source(&source);
    machine.shutdown();
}
