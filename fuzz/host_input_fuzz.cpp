// Host MIDI input on its way to the card's MIDI IN, with any bytes at any arrival stamps in
// any batches and the machine draining at any moments: the card gets the bytes in the order
// they came, none lost unless the queue was full, each starting at least a wire byte's time
// after the one before, never before it arrived, and never ahead of the machine clock; and
// when the host goes quiet every queued byte is delivered in the end.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "machine/midi_wire.h"
#include "machine/scheduler.h"
#include "midi/host_edge.h"

using namespace vantor;

namespace {

// CLOCK_MONOTONIC is ahead of the machine clock by a constant, as when the machine started.
constexpr Nanos HOST_AHEAD = 5'000 * NS_PER_MS;

[[noreturn]] void fail(const char* what, std::size_t index) {
    std::fprintf(stderr, "host input feed: %s (byte %zu)\n", what, index);
    abort();
}

struct Pushed {
    std::uint8_t byte;
    Nanos arrivedMachine;
};

struct CardIn final : MidiByteSink {
    std::vector<std::pair<std::uint8_t, Nanos>> got;
    Nanos clock = 0;  // the machine's time at which bytes are being handed over
    void midi_byte(std::uint8_t byte, Nanos start) override {
        if (start > clock) fail("byte handed over before its time", got.size());
        got.emplace_back(byte, start);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Scheduler scheduler;
    CardIn card;
    bool woken = false;  // the host has woken the machine since its last sync
    HostInputFeed feed(
        scheduler, card, [](Nanos monotonic) { return monotonic - HOST_AHEAD; },
        [&] { woken = true; });

    std::vector<Pushed> pushed;
    Nanos now = 0;
    Nanos hostClock = HOST_AHEAD;
    // What the machine does at each of its platform calls and timer wake-ups: take the host's
    // input, then run what is due.
    auto run_machine = [&](Nanos to) {
        now = to;
        woken = false;
        card.clock = now;
        scheduler.set_now(now);
        feed.drain(now);
        scheduler.run_due(now);
    };
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {  // a batch from the host thread; stamps may lag behind or run ahead a little
            auto batch = input.ConsumeBytes<std::uint8_t>(
                input.ConsumeIntegralInRange<std::size_t>(1, 3000));
            // A dump of many kilobytes, more than the queues hold.
            if (input.ConsumeBool() && !batch.empty())
                batch.resize(
                    input.ConsumeIntegralInRange<std::size_t>(1, 3 * HostInputFeed::QUEUE_SIZE),
                    batch.back());
            hostClock += input.ConsumeIntegralInRange<Nanos>(0, 20 * NS_PER_MS);
            const Nanos stamp = hostClock - input.ConsumeIntegralInRange<Nanos>(0, 10 * NS_PER_MS);
            feed.host_bytes(batch.data(), batch.size(), stamp);
            feed.host_flush();
            for (std::uint8_t b : batch) pushed.push_back({b, stamp - HOST_AHEAD});
            break;
        }
        case 1:  // the machine runs on, or comes back after seconds (a stopped process)
            run_machine(now + (input.ConsumeBool()
                                   ? input.ConsumeIntegralInRange<Nanos>(0, 30 * NS_PER_MS)
                                   : input.ConsumeIntegralInRange<Nanos>(0, 5 * NS_PER_S)));
            break;
        default:  // a timer of the feed's own comes due
            if (scheduler.next_due() != NEVER && scheduler.next_due() >= now)
                run_machine(scheduler.next_due());
            break;
        }
    }
    // The host is quiet and the program waits for a key: the machine wakes only when woken
    // and for its timers, and in the end everything queued reaches the card.
    if (woken) run_machine(now);
    for (int round = 0; round < 100000 && scheduler.next_due() != NEVER; ++round)
        run_machine(std::max(now, scheduler.next_due()));
    const std::size_t delivered = card.got.size();
    run_machine(now + NS_PER_MS);
    if (scheduler.next_due() != NEVER || card.got.size() != delivered)
        fail("bytes left waiting for a wake-up", card.got.size());

    if (card.got.size() + feed.dropped() != pushed.size())
        fail("bytes neither delivered nor counted dropped", card.got.size());
    // In order: what came through is what was pushed, with the dropped ones left out.
    std::size_t p = 0;
    Nanos last = 0;
    for (std::size_t i = 0; i < card.got.size(); ++i) {
        while (p < pushed.size() && pushed[p].byte != card.got[i].first) ++p;
        if (p == pushed.size()) fail("a byte out of order or never sent", i);
        const Nanos start = card.got[i].second;
        if (start < pushed[p].arrivedMachine) fail("a byte on the wire before it arrived", i);
        if (i > 0 && start < last + MIDI_BYTE_TIME) fail("bytes closer than the wire allows", i);
        last = start;
        ++p;
    }
    if (feed.dropped() == 0) {
        for (std::size_t i = 0; i < card.got.size(); ++i)
            if (card.got[i].first != pushed[i].byte) fail("a byte changed on the way", i);
    }
    return 0;
}
