// Host input handed over a period at a time, as JACK does it (at each period's start, stamped
// inside the period, with the period's end told as known): a real-time machine runs up to what
// is known and no farther, so with no input delay at all every byte still reaches the card at
// its own time, however the program spends its time; and a host that stops telling does not
// stop the machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "api/pc.h"
#include "machine/host_clock.h"
#include "machine/machine.h"
#include "midi/host_edge.h"
#include "pc/time.h"

using namespace vantor;

namespace {

// The card's MIDI IN: each byte's wire time, and the machine's time when it came.
struct TimingSink final : MidiByteSink {
    Machine* machine = nullptr;
    std::vector<std::pair<Nanos, Nanos>> took;  // (start, machine time)
    void midi_byte(std::uint8_t, Nanos start) override { took.emplace_back(start, machine->now()); }
};

// The feed as attach_host_midi wires it.
struct FeedSource final : InputSource {
    HostInputFeed* feed = nullptr;
    void drain(Nanos now) override { feed->drain(now); }
    [[nodiscard]] Horizon horizon() const override { return feed->horizon(); }
    void wake_at_next_hand_over() override { feed->wake_at_next_hand_over(); }
};

constexpr Nanos PERIOD = 1 * NS_PER_MS;

// A real-time machine with a feed that tells its horizon and no input delay, wired as
// attach_host_midi wires it.
struct HorizonRig {
    MachineConfig config;
    Machine machine{config, ClockKind::real};
    TimingSink card;
    HostInputFeed feed{machine.scheduler(), card,
                       [this](Nanos monotonic) { return machine.host_to_machine(monotonic); },
                       [this] { machine.wakeup().notify(); }, 0};
    FeedSource source;
    HorizonRig() {
        card.machine = &machine;
        source.feed = &feed;
        machine.add_input_source(&source);
    }
    ~HorizonRig() {
        machine.remove_input_source(&source);
        machine.shutdown();
    }
    HorizonRig(const HorizonRig&) = delete;
    HorizonRig& operator=(const HorizonRig&) = delete;
    // The machine brought up to the wall clock and one period told as known from now; when
    // that was, on the host clock.
    Nanos tell_one_period() {
        machine.idle_until(machine.now());
        const Nanos toldAt = monotonic_now();
        feed.host_known_until(toldAt + PERIOD, PERIOD);
        return toldAt;
    }
};

// A host thread handing over `periods` periods, a byte in every third at a random place.
// Returns how late its latest hand-over was.
Nanos hand_over_periods(HostInputFeed& feed, int periods, std::atomic<bool>& done) {
    std::mt19937 random(7);
    std::uniform_int_distribution<Nanos> offset(0, PERIOD - 1);
    Nanos start = monotonic_now();
    Nanos latest = 0;
    for (int k = 0; k < periods; ++k, start += PERIOD) {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::nanoseconds(std::max(start, monotonic_now()))));
        latest = std::max(latest, monotonic_now() - start);
        const bool withByte = k % 3 == 1;
        if (withByte) {
            const std::uint8_t byte = 0xF8;
            feed.host_bytes(&byte, 1, start + offset(random));
        }
        feed.host_known_until(start + PERIOD, PERIOD);
        if (withByte) feed.host_flush();
    }
    done = true;
    return latest;
}

// How far behind its own time the latest of 30 bytes reached the card while the program
// spent its time with `turn`; -1 when the host thread itself was so late (a loaded host) that
// the machine rightly stopped waiting for it.
Nanos latest_byte_behind(const std::function<void()>& turn) {
    HorizonRig rig;
    Machine& machine = rig.machine;
    TimingSink& card = rig.card;
    HostInputFeed& feed = rig.feed;
    std::atomic<bool> done{false};
    Nanos hostLate = 0;
    std::thread host([&] { hostLate = hand_over_periods(feed, 90, done); });
    while (!done) turn();
    host.join();
    // The last period's byte may still lie ahead.
    const Nanos end = machine.host_to_machine(monotonic_now()) + 10 * PERIOD;
    while (card.took.size() < 30 && machine.now() < end) turn();
    if (hostLate > Machine::HORIZON_STALE - 500 * NS_PER_US) return -1;
    EXPECT_EQ(card.took.size(), 30u);
    Nanos latest = 0;
    for (const auto& [start, at] : card.took) {
        EXPECT_GE(at, start) << "a byte reached the card before its time";
        latest = std::max(latest, at - start);
    }
    return latest;
}

}  // namespace

TEST(HorizonInput, EveryByteReachesTheCardAtItsOwnTimeWithNoInputDelay) {
    // The program's ways of spending time: polling the keyboard (which idles and sleeps) and
    // reading a port (which runs, ahead of the wall clock where it may).
    const std::pair<const char*, std::function<void()>> loops[] = {
        {"polling the keyboard", [] { (void)bios_key_ready(); }},
        {"reading a port", [] { (void)inp(0x61); }},
    };
    for (const auto& [what, turn] : loops) {
        SCOPED_TRACE(what);
        Nanos latest = -1;
        for (int attempt = 0; attempt < 5 && latest < 0; ++attempt) {
            latest = latest_byte_behind(turn);
            if (latest < 0) std::printf("the host thread was late; taken again\n");
        }
        // Taken at its time, or within the call that passed the horizon and the next (the
        // machine looks at the horizon between calls, so it may go one call past it; a key
        // poll is the costlier of the two calls here). Without the horizon bytes came 50 to
        // 300 us late.
        EXPECT_GE(latest, 0) << "the host thread was late every time";
        EXPECT_LE(latest, 2 * BIOS_CALL_COST) << "the latest byte, behind its own time";
    }
}

TEST(HorizonInput, AHostThatStopsTellingDoesNotStopTheMachine) {
    HorizonRig rig;
    Machine& machine = rig.machine;
    HostInputFeed& feed = rig.feed;
    // Told once, then never again (a server that stopped): the program still gets on, at the
    // wall clock's pace.
    feed.host_known_until(monotonic_now() + PERIOD, PERIOD);
    const Nanos from = machine.now();
    const Nanos wallFrom = monotonic_now();
    while (machine.now() < from + 30 * NS_PER_MS) (void)inp(0x61);
    EXPECT_GE(monotonic_now() - wallFrom, 20 * NS_PER_MS) << "it kept the wall clock's pace";
}

TEST(HorizonInput, AWaitThatEndsWithinTheHorizonIsTakenAtOnce) {
    // What a key read waiting through an echo's bytes does: each byte's moment is known to be
    // free of input, so the machine goes there without sleeping to it on the wall clock (a
    // host wake-up at every byte would make the echo late by the wake-ups' lateness).
    HorizonRig rig;
    Machine& machine = rig.machine;
    HostInputFeed& feed = rig.feed;
    feed.host_known_until(monotonic_now() + 100 * NS_PER_MS, PERIOD);
    machine.idle_until(machine.now());
    const Nanos wallFrom = monotonic_now();
    const Nanos from = machine.now();
    machine.idle_until(from + 10 * NS_PER_MS);
    EXPECT_GE(machine.now(), from + 10 * NS_PER_MS);
    EXPECT_LT(monotonic_now() - wallFrom, 5 * NS_PER_MS) << "it slept to the wall clock";
}

namespace {

// What one call past the horizon did: when the event behind it ran, when the late hand-over
// was made (from just before the host thread's call to just after it) and when the machine
// went on.
struct PastTheHorizon {
    Nanos ranAt = 0;
    Nanos handOverFrom = 0;
    Nanos handOverTo = 0;
    Nanos resumed = 0;
    // The host thread itself was held up (a loaded host): a hand-over that came near the
    // stale time, or one the thread took long over, says nothing of the machine.
    [[nodiscard]] bool host_held_up(Nanos toldAt) const {
        return handOverFrom - toldAt > 7 * NS_PER_MS || handOverTo - handOverFrom > NS_PER_MS;
    }
};

PastTheHorizon one_call_past_the_horizon(Nanos* toldAtOut) {
    HorizonRig rig;
    Machine& machine = rig.machine;
    HostInputFeed& feed = rig.feed;
    const Nanos toldAt = rig.tell_one_period();
    *toldAtOut = toldAt;
    PastTheHorizon took;
    std::atomic<Nanos> ranAt{0};
    Timer device(machine.scheduler(), [&](Nanos) { ranAt = monotonic_now(); });
    device.arm(machine.now() + PERIOD / 2);
    // The next hand-over comes late (but before the horizon would count as stale).
    std::thread host([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        took.handOverFrom = monotonic_now();
        feed.host_known_until(monotonic_now() + PERIOD, PERIOD);
        took.handOverTo = monotonic_now();
    });
    machine.spend(2 * PERIOD);
    took.resumed = monotonic_now();
    host.join();
    took.ranAt = ranAt;
    return took;
}

}  // namespace

TEST(HorizonInput, WhatFellDueBeforeTheHorizonRunsAndTheNextHandOverEndsTheWait) {
    // One call that takes the clock past the horizon (the machine's slowest calls cost a few
    // hundred microseconds) leaves a device event behind it unrun; it is safe to run, and
    // what it sends (an echo's last byte) must not wait for the next hand-over.
    PastTheHorizon took;
    Nanos toldAt = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        took = one_call_past_the_horizon(&toldAt);
        if (!took.host_held_up(toldAt)) break;
        std::printf("the host thread was held up; taken again\n");
    }
    ASSERT_FALSE(took.host_held_up(toldAt)) << "the host thread was held up every time";
    ASSERT_NE(took.ranAt, 0);
    EXPECT_LT(took.ranAt, took.handOverFrom) << "the event waited for the hand-over";
    // And the hand-over itself woke the machine that waited for it (it would otherwise have
    // waited until the horizon went stale, 6 ms later).
    EXPECT_LT(took.resumed - took.handOverTo, 3 * NS_PER_MS) << "the hand-over did not wake it";
}

namespace {

// One byte's completion just past the horizon, with the hand-over that lets the machine go
// there `late` after the horizon: how long after the event the program's answer to it came;
// -1 when the host thread was another millisecond later than asked, or the machine's own
// thread was so slow to go on (a loaded host, the sanitizers) that it fell more than
// Machine::BUSY_LAG behind the wall clock, where it is rightly moved on.
Nanos answer_behind_event(Nanos late) {
    HorizonRig rig;
    Machine& machine = rig.machine;
    HostInputFeed& feed = rig.feed;
    const Nanos toldAt = rig.tell_one_period();
    const Nanos due = machine.host_to_machine(toldAt + PERIOD) + 100 * NS_PER_US;
    std::atomic<bool> ran{false};
    Timer device(machine.scheduler(), [&](Nanos) { ran = true; });
    device.arm(due);
    Nanos handedOver = 0;
    std::thread host([&] {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::nanoseconds(toldAt + PERIOD + late)));
        handedOver = monotonic_now();
        feed.host_known_until(handedOver + PERIOD, PERIOD);
    });
    while (!ran) machine.idle_until(NEVER);
    // The answer: a status read and a data write, as an echo makes them.
    (void)inp(0x61);
    outp(0x61, 0);
    const Nanos answered = machine.now();
    const Nanos answeredWall = monotonic_now();
    host.join();
    if (handedOver - (toldAt + PERIOD + late) > NS_PER_MS) return -1;
    if (answeredWall - (toldAt + PERIOD + 100 * NS_PER_US) > Machine::BUSY_LAG) return -1;
    return answered - due;
}

}  // namespace

TEST(HorizonInput, AnAnswerToWhatCameDueKeepsItsTimeWhenTheMachineWokeLate) {
    // The hand-over comes late (a host thread woken late, a cold processor after a long
    // sleep): the event runs at its time when the machine wakes, and what the program does
    // about it (the interrupt handler that echoes the byte) must follow at that time too, not
    // at the moment the machine woke. An echo moved there comes that much late.
    for (const Nanos late : {300 * NS_PER_US, 900 * NS_PER_US}) {
        SCOPED_TRACE(late);
        Nanos behind = -1;
        for (int attempt = 0; attempt < 5 && behind < 0; ++attempt)
            behind = answer_behind_event(late);
        EXPECT_GE(behind, 0) << "the host was late every time";
        EXPECT_LE(behind, 10 * PORT_ACCESS_COST) << "the answer was moved to the wake-up";
    }
}
