// The host edge's framer on any byte stream from the card's MIDI OUT: every message it hands
// to a host port is one whole, valid MIDI message (System Exclusive within its bound), made of
// the wire's own bytes in their order, stamped with its first byte's time; and every wire byte
// is either in a message handed on or counted as dropped.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "machine/midi_wire.h"
#include "midi/midi_framer.h"

using vantor::MidiFramer;
using vantor::Nanos;

namespace {

[[noreturn]] void fail(const char* what, const std::vector<std::uint8_t>& message) {
    std::fprintf(stderr, "midi framer: %s:", what);
    for (std::size_t i = 0; i < message.size() && i < 16; ++i)
        std::fprintf(stderr, " %02X", message[i]);
    std::fprintf(stderr, "%s\n", message.size() > 16 ? " ..." : "");
    abort();
}

// The length a message with this status has on the wire, from the MIDI tables; 0 = none fixed.
std::size_t whole_length(std::uint8_t status) {
    if (status >= 0x80 && status <= 0xBF) return 3;
    if (status >= 0xC0 && status <= 0xDF) return 2;
    if (status >= 0xE0 && status <= 0xEF) return 3;
    if (status == 0xF1 || status == 0xF3) return 2;
    if (status == 0xF2) return 3;
    if (status == 0xF6 || status >= 0xF8) return 1;
    return 0;
}

void check_valid(const std::vector<std::uint8_t>& m) {
    if (m.empty()) fail("empty message", m);
    const std::uint8_t status = m[0];
    if (status < 0x80) fail("message without a status byte", m);
    if (status == 0xF0) {
        if (m.size() < 2 || m.back() != 0xF7) fail("System Exclusive not ended by F7", m);
        if (m.size() > MidiFramer::SYSEX_MAX) fail("System Exclusive over its bound", m);
        for (std::size_t i = 1; i + 1 < m.size(); ++i)
            if (m[i] >= 0x80) fail("status byte inside System Exclusive", m);
        return;
    }
    const std::size_t length = whole_length(status);
    if (length == 0) fail("status that starts no message", m);
    if (m.size() != length) fail("message not of its status's length", m);
    for (std::size_t i = 1; i < m.size(); ++i)
        if (m[i] >= 0x80) fail("status byte as data", m);
}

struct Wire {
    std::vector<std::uint8_t> bytes;  // the wire without its real-time bytes
    std::vector<Nanos> starts;
    std::size_t matched = 0;  // bytes before this are accounted for
};

// Finds the message in the wire by its stamp (every wire byte has a time of its own), past
// what earlier messages used. A channel message may stand for running status: then its status
// was not on the wire again, only its data. Returns the wire bytes it accounts for.
std::size_t find_in_wire(Wire& wire, const std::vector<std::uint8_t>& m, Nanos start) {
    const auto& w = wire.bytes;
    const auto at = std::lower_bound(wire.starts.begin(), wire.starts.end(), start);
    if (at == wire.starts.end() || *at != start) fail("stamp is no wire byte's time", m);
    const std::size_t p = static_cast<std::size_t>(at - wire.starts.begin());
    if (p < wire.matched) fail("message starts inside an earlier one", m);
    auto match_from = [&](std::size_t from) {
        if (p + (m.size() - from) > w.size()) return false;
        for (std::size_t k = from; k < m.size(); ++k)
            if (w[p + k - from] != m[k]) return false;
        return true;
    };
    if (match_from(0)) {
        wire.matched = p + m.size();
        return m.size();
    }
    if (m[0] < 0xF0 && w[p] < 0x80 && match_from(1)) {
        wire.matched = p + m.size() - 1;
        return m.size() - 1;
    }
    fail("message not made of the wire's bytes in order", m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Wire wire;
    std::size_t fed = 0;
    std::size_t handedOn = 0;
    Nanos now = 0;
    MidiFramer framer([&](const std::uint8_t* bytes, std::size_t count, Nanos start) {
        const std::vector<std::uint8_t> m(bytes, bytes + count);
        check_valid(m);
        if (start > now) fail("stamped later than the byte that completed it", m);
        if (m[0] >= 0xF8) {
            if (start != now) fail("real-time byte held back", m);
            ++handedOn;
            return;
        }
        handedOn += find_in_wire(wire, m, start);
    });

    auto feed = [&](std::uint8_t byte) {
        if (byte < 0xF8) {
            wire.bytes.push_back(byte);
            wire.starts.push_back(now);
        }
        ++fed;
        framer.feed(byte, now);
        now += vantor::MIDI_BYTE_TIME;
    };
    while (input.remaining_bytes() > 0) {
        const std::uint8_t byte = input.ConsumeIntegral<std::uint8_t>();
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:  // a pause on the wire before it
            now += input.ConsumeIntegralInRange<Nanos>(0, 5'000'000);
            feed(byte);
            break;
        case 1: {  // the byte many times over: long System Exclusive bodies, over its bound too
            // Counts near the bound are what matter, so they are picked often.
            const int nearBound = static_cast<int>(MidiFramer::SYSEX_MAX) - 4 +
                                  input.ConsumeIntegralInRange<int>(0, 6);
            const int count =
                input.ConsumeBool() ? nearBound : input.ConsumeIntegralInRange<int>(1, 5000);
            for (int k = 0; k < count; ++k) feed(byte);
            break;
        }
        default: feed(byte); break;
        }
    }
    // A tune request ends whatever was left half collected and is a message of its own.
    feed(0xF6);

    if (handedOn + framer.dropped() != fed) {
        std::fprintf(stderr, "midi framer: %zu bytes fed, %zu handed on, %zu counted dropped\n",
                     fed, handedOn, framer.dropped());
        abort();
    }
    return 0;
}
