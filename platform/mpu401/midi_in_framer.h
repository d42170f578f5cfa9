// How the card's firmware cuts the byte stream at MIDI IN into messages: running status,
// real-time bytes allowed anywhere (even inside another message), System Exclusive collected
// to its F7. Pure: one call per received byte.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace vantor::mpu {

struct InMessage {
    enum class Kind {
        none,
        channel,
        common,
        realTime,
        exclusive
    };
    Kind kind = Kind::none;
    std::array<std::uint8_t, 3> bytes{};  // status and data (channel and common messages)
    int length = 0;
    std::vector<std::uint8_t> exclusive;  // F0 ... F7, for Kind::exclusive
};

// The data bytes a channel status takes (0x80-0xEF), or a system-common status.
int data_bytes_for(std::uint8_t status);

struct InFramer {
    // A System Exclusive longer than this, F0 and F7 counted, is dropped whole: the firmware's
    // buffer is small, and a cut message would be worse than none for the host and for the
    // thru port. The host port's framer has the same bound.
    static constexpr std::size_t EXCLUSIVE_LIMIT = 4096;

    std::uint8_t runningStatus = 0;  // 0 = none; system common clears it
    std::array<std::uint8_t, 3> bytes{};
    int have = 0;  // bytes of the current message collected, status included
    int need = 0;  // data bytes the current status takes
    bool inExclusive = false;
    bool exclusiveTooLong = false;
    std::vector<std::uint8_t> exclusive;
};

// Feeds one byte; returns the message it completes (Kind::none when it completes nothing).
InMessage frame_in_byte(InFramer& framer, std::uint8_t byte);

}  // namespace vantor::mpu
