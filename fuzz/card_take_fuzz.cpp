// The card recording any MIDI IN at any spacing while the host reads in bursts and now and then
// stops reading for seconds: the take the host reads is always the card's grammar, whole
// messages only (a full queue leaves out whole messages, and counts them), running status only
// right after a channel message of that status, and every command acknowledged once.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "mpu401/tests/card_host.h"  // the card's lean test host

using namespace vantor;
using namespace vantor::testing;
using namespace vantor::mpu;

namespace {

[[noreturn]] void fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "card take: %s (at host byte %zu)\n", what, at);
    abort();
}

class Acks final : public CardObserver {
public:
    void on_command(std::uint8_t, Nanos) override { ++commands; }
    void on_ack(Nanos) override { ++acks; }
    void on_put(std::uint8_t, Nanos) override {}
    void on_get(std::uint8_t, Nanos) override {}
    int commands = 0;
    int acks = 0;
};

int data_count(std::uint8_t status) {
    if (status >= 0xC0 && status <= 0xDF) return 1;
    return 2;
}

// Walks the take as a host parser does and checks it.
void check_take(const std::vector<std::uint8_t>& s) {
    std::uint8_t running = 0;  // the status a data byte after a timing byte repeats; 0 none
    bool closed = false;
    for (std::size_t i = 0; i < s.size();) {
        if (closed) fail("bytes after the take's data end", i);
        const std::uint8_t b = s[i];
        if (b == MSG_OVERFLOW) {
            running = 0;
            ++i;
            continue;
        }
        if (b == MSG_SYSTEM_PREFIX) {
            if (i + 1 >= s.size()) fail("system prefix at the end", i);
            const std::uint8_t status = s[i + 1];
            std::size_t n = 0;
            if (status == 0xF0) {
                while (i + 2 + n < s.size() && s[i + 2 + n] < 0x80) ++n;
                if (i + 2 + n >= s.size() || s[i + 2 + n] != 0xF7) fail("exclusive cut", i);
                ++n;
            } else if (status == 0xF2) {
                n = 2;
            } else if (status == 0xF3) {
                n = 1;
            } else if (status != 0xF6 && status != 0xFA && status != 0xFB && status != 0xFC) {
                fail("unknown system message", i);
            }
            for (std::size_t k = 0; k + 1 < n; ++k)
                if (i + 2 + k >= s.size() || s[i + 2 + k] >= 0x80) fail("system data cut", i);
            i += 2 + n;
            running = 0;
            continue;
        }
        if (b > MAX_TIMING) fail("neither timing byte, overflow nor system message", i);
        if (i + 1 >= s.size()) fail("timing byte at the end", i);
        const std::uint8_t x = s[i + 1];
        if (x == MARK_MEASURE_END) {
            running = 0;
            i += 2;
            continue;
        }
        if (x == MARK_DATA_END) {
            closed = true;
            i += 2;
            continue;
        }
        std::uint8_t status = x;
        std::size_t at = i + 2;
        int data = 0;
        if (x < 0x80) {
            if (running == 0) fail("running status with no channel message before", i);
            status = running;
            data = data_count(status) - 1;
        } else if (x < 0xF0) {
            data = data_count(x);
        } else {
            fail("a system byte after a timing byte", i);
        }
        for (int k = 0; k < data; ++k, ++at)
            if (at >= s.size() || s[at] >= 0x80) fail("channel message cut", i);
        running = status;
        i = at;
    }
    if (!closed) fail("the take has no data end", s.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    CardHost h;
    Acks acks;
    h.card().set_observer(&acks);
    // What may reach the host: every filter open, so that all kinds of item mix in the take.
    for (std::uint8_t c : {CMD_BENDER_ON, CMD_EXCLUSIVE_TO_HOST_ON, CMD_COMMON_TO_HOST,
                           CMD_REAL_TIME_TO_HOST, CMD_MODE_MESSAGES_TO_HOST, CMD_CLOCK_TO_HOST_OFF})
        h.command(c);
    if (input.ConsumeBool()) h.command_with_data(CMD_BEATS_PER_MEASURE, 1);  // many measure ends
    h.command(0x22);
    std::vector<std::uint8_t> take;
    auto read_some = [&] {
        while (h.has_byte()) {
            const std::uint8_t b = h.read();
            if (b != MSG_ACK) take.push_back(b);
        }
    };
    Nanos t = h.now();
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: {  // a stall: the host reads nothing for up to 12 s while MIDI IN goes on,
                   // enough of it to fill the host queue
            const Nanos until = t + input.ConsumeIntegralInRange<Nanos>(0, 12'000'000'000);
            const int count = input.ConsumeIntegralInRange<int>(1, 8);
            std::vector<std::uint8_t> burst;
            for (int k = 0; k < count; ++k) {
                const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 4000);
                const std::uint8_t fill = input.ConsumeIntegral<std::uint8_t>() & 0x7F;
                burst.push_back(0xF0);
                burst.insert(burst.end(), length, fill);
                burst.push_back(0xF7);
                // A note between them, with or without its status.
                if (input.ConsumeBool()) burst.push_back(0x90);
                burst.insert(burst.end(), {0x3C, static_cast<std::uint8_t>(fill | 1)});
            }
            h.midi_in(t, burst);
            h.run_until(until);
            t = until;
            h.write_command(CMD_BENDER_ON);  // a command while the queue may be full
            break;
        }
        case 1: t += input.ConsumeIntegralInRange<Nanos>(0, 300'000'000); break;
        default: {
            const std::uint8_t b = input.ConsumeIntegral<std::uint8_t>();
            // Timing clocks would drive nothing here; leave out System Reset's effects too.
            h.midi_in(t, {b});
            t += input.ConsumeIntegralInRange<Nanos>(0, 2'000'000);
            break;
        }
        }
        h.run_until(std::max(t, h.now()));
        read_some();
    }
    // Let MIDI IN finish (exclusives after the data end would be the card's right: they reach
    // the host in or out of a take).
    h.run_until(std::max(t, h.now()) + 12'000'000'000);
    read_some();
    // Stop the take: its closing pair comes after the acknowledge.
    h.write_command(0x11);
    h.run_for(10'000'000);
    read_some();
    if (acks.acks != acks.commands) fail("a command without its acknowledge", take.size());
    check_take(take);
    return 0;
}
