// The card's firmware framing of MIDI IN on any byte stream from the outside: each message it
// completes is one whole, valid MIDI message, made of the wire's own bytes in their order
// (a channel message may carry the running status instead of a status of its own), System
// Exclusive within the firmware's bound; a real-time byte comes out at once, as itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "mpu401/midi_in_framer.h"

using namespace vantor::mpu;

namespace {

[[noreturn]] void fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "card MIDI IN framer: %s (at input byte %zu)\n", what, at);
    abort();
}

// Data bytes after a status, from the MIDI tables; -1 for a status that completes nothing.
int data_count(std::uint8_t status) {
    if (status >= 0x80 && status <= 0xBF) return 2;
    if (status >= 0xC0 && status <= 0xDF) return 1;
    if (status >= 0xE0 && status <= 0xEF) return 2;
    if (status == 0xF1 || status == 0xF3) return 1;
    if (status == 0xF2) return 2;
    if (status == 0xF6) return 0;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The stream: bytes, some of them many times over, so that System Exclusive reaches its
    // bound with short inputs; counts near the bound are picked often.
    FuzzedDataProvider input(data, size);
    std::vector<std::uint8_t> stream;
    while (input.remaining_bytes() > 0 && stream.size() < 20000) {
        const std::uint8_t byte = input.ConsumeIntegral<std::uint8_t>();
        int count = 1;
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            count = static_cast<int>(InFramer::EXCLUSIVE_LIMIT) - 3 +
                    input.ConsumeIntegralInRange<int>(0, 5);
            break;
        case 1: count = input.ConsumeIntegralInRange<int>(1, 300); break;
        default: break;
        }
        stream.insert(stream.end(), static_cast<std::size_t>(count), byte);
    }
    data = stream.data();
    size = stream.size();

    InFramer framer;
    std::vector<std::uint8_t> wire;  // the stream without its real-time bytes
    std::size_t used = 0;            // wire bytes before this belong to earlier messages
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (byte < 0xF8) wire.push_back(byte);
        const InMessage m = frame_in_byte(framer, byte);
        if (byte >= 0xF8) {
            if (m.kind != InMessage::Kind::realTime || m.length != 1 || m.bytes[0] != byte)
                fail("a real-time byte not passed at once as itself", i);
            continue;
        }
        std::vector<std::uint8_t> message;
        switch (m.kind) {
        case InMessage::Kind::none: continue;
        case InMessage::Kind::realTime: fail("a real-time message from another byte", i);
        case InMessage::Kind::exclusive:
            message = m.exclusive;
            if (message.size() < 2 || message.front() != 0xF0 || message.back() != 0xF7)
                fail("System Exclusive without its F0 and F7", i);
            // The bound counts the F0 and the data; the F7 comes on top.
            if (message.size() > InFramer::EXCLUSIVE_LIMIT)
                fail("System Exclusive over the bound", i);
            for (std::size_t k = 1; k + 1 < message.size(); ++k)
                if (message[k] >= 0x80) fail("status byte inside System Exclusive", i);
            break;
        case InMessage::Kind::channel:
        case InMessage::Kind::common: {
            const std::uint8_t status = m.bytes[0];
            const bool channel = status >= 0x80 && status <= 0xEF;
            if (channel != (m.kind == InMessage::Kind::channel))
                fail("channel and common mixed up", i);
            if (data_count(status) < 0 || m.length != 1 + data_count(status))
                fail("message not of its status's length", i);
            message.assign(m.bytes.begin(), m.bytes.begin() + m.length);
            for (std::size_t k = 1; k < message.size(); ++k)
                if (message[k] >= 0x80) fail("status byte as data", i);
            break;
        }
        }
        // It ends with this byte: the wire's last bytes are the message, or, for running
        // status, the message without its status.
        auto ends_wire = [&](std::size_t from) {
            const std::size_t n = message.size() - from;
            if (wire.size() < n || wire.size() - n < used) return false;
            for (std::size_t k = 0; k < n; ++k)
                if (wire[wire.size() - n + k] != message[from + k]) return false;
            return true;
        };
        if (!ends_wire(0) && !(m.kind == InMessage::Kind::channel && ends_wire(1)))
            fail("message not made of the wire's last bytes", i);
        used = wire.size();
    }
    return 0;
}
