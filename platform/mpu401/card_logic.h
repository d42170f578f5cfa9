// The card's firmware as a plain state machine: every function takes the state and the
// event and says what leaves the card (bytes for the host, bytes for MIDI OUT, metronome
// clicks). No time and no I/O here; the device (mpu401.cpp) stamps and delivers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpu401/card_state.h"

namespace vantor::mpu {

struct HostByte {
    std::uint8_t value = 0;
    bool ack = false;  // the acknowledge of a command (the trace tells it apart)
    Expect arm{};      // what the host's next data writes are taken for once it has read this
};

struct Output {
    // Room the device's queue towards the host still has. Recorded MIDI data goes in only as
    // whole messages that fit; acknowledges, answers, requests and marks always go in.
    std::size_t hostRoom = SIZE_MAX;
    int droppedMessages = 0;  // recorded MIDI messages that did not fit
    std::vector<HostByte> host;
    std::vector<std::uint8_t> midi;
    std::vector<bool> clicks;  // one per metronome click; true = accented
    int syncClocks = 0;        // MIDI timing clocks received that drive the card's clock
};

struct Identity {
    std::uint8_t version = 0x15;
    std::uint8_t revision = 0x10;
    bool answersRequests = true;  // false: 0xA0-0xAF are acknowledged without their answer byte
};

// A byte written to the command port.
void card_command(CardState& state, const Identity& identity, std::uint8_t command, Output& out);
// A byte written to the data port.
void card_data(CardState& state, std::uint8_t byte, Output& out);
// The host has read `byte` from the data port.
void card_host_read(CardState& state, const HostByte& byte);
// A complete byte received at MIDI IN.
void card_midi_in(CardState& state, std::uint8_t byte, Output& out);
// One clock of the card's time while its clock runs (internal timer, or spread from MIDI
// clocks). card_sync_start is the start point under MIDI sync: the first timing clock after
// a Start, which does what a start does on the internal clock without advancing.
void card_clock_tick(CardState& state, Output& out);
void card_sync_start(CardState& state, Output& out);
// MIDI sync: whether incoming timing clocks move the card's clock. Only while it plays or
// records, or after an outside Start under real-time affection; never on the internal clock.
bool sync_driven(const CardState& state);
// A lone F0 in UART mode was not followed soon enough: it goes out (a loop cable waits for it).
void card_timer_hold_expired(CardState& state, Output& out);

// The length of one clock as an exact ratio, CLOCK_RATE_NUMERATOR / clock_rate_denominator ns:
// 60e9 * 64 / (tempo * relative * timebase). The device steps by it and carries the remainder.
std::int64_t clock_rate_denominator(const Settings& settings);
inline constexpr std::int64_t CLOCK_RATE_NUMERATOR = 60LL * 1'000'000'000LL * RELATIVE_ONE;

}  // namespace vantor::mpu
