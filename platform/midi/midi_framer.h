// Frames the byte stream of a MIDI wire into whole messages for a host MIDI port, which takes
// messages, not bytes. Real-time bytes go at once, even inside another message; running status
// is expanded (ALSA's encoder and JACK's event buffers both want the status in every message);
// System Exclusive is collected up to F7. Anything that is not a message is dropped and counted.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "pc/time.h"

namespace vantor {

class MidiFramer {
public:
    // The largest System Exclusive message passed on. The longest the suite sends is the
    // sync-box utility's whole map image, which is 4096 bytes at most; a longer one can only
    // be garbage, and is dropped whole rather than passed on cut short.
    static constexpr std::size_t SYSEX_MAX = 4096;

    // A whole message; `start` is when its first byte started on the wire.
    using Emit = std::function<void(const std::uint8_t* bytes, std::size_t size, Nanos start)>;

    explicit MidiFramer(Emit emit) : emit_(std::move(emit)) {}

    void feed(std::uint8_t byte, Nanos start);

    // Bytes that belonged to no whole message (data without a status, an F7 without F0, a
    // message cut off by the next status, an over-long or unended System Exclusive).
    [[nodiscard]] std::size_t dropped() const { return dropped_; }

private:
    void start_message(std::uint8_t status, Nanos start);
    void drop_partial();

    Emit emit_;
    std::array<std::uint8_t, SYSEX_MAX> buffer_{};
    std::size_t size_ = 0;    // bytes of the message being collected
    std::size_t needed_ = 0;  // its whole length (not used for System Exclusive)
    bool inSysex_ = false;
    bool sysexTooLong_ = false;
    std::size_t sysexLength_ = 0;     // counts past SYSEX_MAX so the drop is counted right
    std::uint8_t runningStatus_ = 0;  // 0 = none
    bool runningFromData_ = false;    // the message in hand took its status from runningStatus_
    Nanos messageStart_ = 0;
    std::size_t dropped_ = 0;
};

// Data bytes that follow a status byte (channel and system common messages); -1 for bytes
// that do not start a message of known length (F0, F4, F5, F7, real-time, data).
int midi_data_length(std::uint8_t status);

}  // namespace vantor
