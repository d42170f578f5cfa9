// Helpers shared by the parts of the card's logic (commands, clock and playback, MIDI IN,
// UART mode). Not for the device or the tests: they go through card_logic.h.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "mpu401/card_logic.h"

namespace vantor::mpu {

inline void to_host(Output& out, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) out.host.push_back(HostByte{b});
}
inline void to_midi(Output& out, std::initializer_list<std::uint8_t> bytes) {
    out.midi.insert(out.midi.end(), bytes.begin(), bytes.end());
}

// A channel message the card plays itself (track data, want to send): MIDI OUT and the
// play map of the notes it has turned on.
void play_message(CardState& s, const std::uint8_t* message, int length, Output& out);
// Turns off what the card turned on: All Notes Off on every channel, or one Note Off per
// note after 0x30.
void notes_off(CardState& s, Output& out);

// The start/stop command's three fields; `sendRealTime` is false for a Start, Continue or
// Stop that came in at MIDI IN (real-time affection), which the card does not echo.
void start_stop(CardState& s, int realTime, int play, int record, bool sendRealTime, Output& out);
// Starts or stops the clock as play, record, clock to host and MIDI Start ask for.
void update_clock(CardState& s, bool continuing, Output& out);
// Plays the items that are due and asks the next track that needs data.
void service_tracks(CardState& s, Output& out);
// Tracks in `mask` start over: active, to be asked first thing; the others drop out.
void reset_tracks(CardState& s, std::uint8_t mask);

int clocks_per_beat(const Settings& settings);

// The conductor's command at its time: run as if written to the command port (with its data
// byte for 0xE0-0xEF), but unacknowledged. Requests, want-to-send, UART mode and reset have
// no place there and are skipped.
void run_conductor_command(CardState& s, std::uint8_t command, std::uint8_t data, Output& out);
// The conductor starts over when it is on, and is out of play when it is off.
void reset_conductor(CardState& s);

// UART mode.
void uart_data(CardState& s, std::uint8_t byte, Output& out);

}  // namespace vantor::mpu
