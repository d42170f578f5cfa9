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

// Whether `bytes` more of recorded MIDI data fit in the queue towards the host; when they do
// not, the message is counted as dropped and the caller leaves it out whole.
inline bool host_has_room(Output& out, std::size_t bytes) {
    if (out.host.size() + bytes <= out.hostRoom) return true;
    ++out.droppedMessages;
    return false;
}

// A channel message the card plays itself (track data, want to send): MIDI OUT and the
// play map of the notes it has turned on.
// `track` is the track whose data it is (-1 for want-to-send), so that a track dropped from
// the active set can turn off what it left sounding.
void play_message(CardState& s, const std::uint8_t* message, int length, Output& out,
                  int track = -1);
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
// 0xEC during playback: tracks that stay in the set keep what they hold, tracks that join are
// asked at once, tracks that leave are silenced.
void change_active_tracks(CardState& s, std::uint8_t mask, Output& out);
// 0xE1 and 0xE2: the relative tempo moves to its target by the graduation at every beat, or
// at once with graduation 0.
void set_relative_tempo(CardState& s, int target);
void set_graduation(CardState& s, int graduation);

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
