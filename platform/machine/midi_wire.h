// The card's MIDI jacks as the machine wires them. A MIDI jack is a 31250-baud serial line:
// bytes are stamped with the time their first bit starts, and follow each other at least
// MIDI_BYTE_TIME apart.
#pragma once
#include <cstdint>

#include "pc/time.h"

namespace vantor {

inline constexpr Nanos MIDI_BYTE_TIME = 320 * NS_PER_US;  // 10 bits at 31250 baud

class MidiByteSink {
public:
    virtual ~MidiByteSink() = default;
    // One byte on the wire; `start` is when its first bit starts (machine time). Called on
    // the machine thread.
    virtual void midi_byte(std::uint8_t byte, Nanos start) = 0;
};

// The card's metronome output (not MIDI data).
class MetronomeSink {
public:
    virtual ~MetronomeSink() = default;
    virtual void metronome_click(bool accent, Nanos at) = 0;
};

// Every exchange between the program and a card at its two ports, for the trace.
class CardObserver {
public:
    virtual ~CardObserver() = default;
    virtual void on_command(std::uint8_t command, Nanos at) = 0;  // command port write
    virtual void on_ack(Nanos at) = 0;                            // data read of an acknowledge
    virtual void on_put(std::uint8_t data, Nanos at) = 0;         // data port write
    virtual void on_get(std::uint8_t data, Nanos at) = 0;         // data read, acknowledge excluded
};

}  // namespace vantor
