// Where the card's MIDI jacks go, as the environment says:
//   VANTOR_MIDI        alsa | jack | none; unset = ALSA when there, else JACK when a server
//                      runs, else nothing
//   VANTOR_MIDI_OUT    a port to connect MIDI OUT to; unset = only our own port
//   VANTOR_MIDI_IN     a port to connect to MIDI IN; unset = only our own port
//   VANTOR_METRONOME   unset = our own port "VANTOR metronome"; a port to connect it to;
//                      `bell` = the terminal bell; `none` = silent
//   VANTOR_METRONOME_NOTES  ACCENT,NORMAL[,CHANNEL]: click notes (0-127) and channel (1-16);
//                      default 76,77,10 (the high and low wood block of the percussion channel)
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace vantor {

enum class MidiBackendChoice {
    automatic,
    alsa,
    jack,
    none
};
enum class MetronomeMode {
    port,
    bell,
    none
};

struct MetronomeNotes {
    std::uint8_t accentNote = 76;
    std::uint8_t normalNote = 77;
    std::uint8_t channel = 9;  // 0-based: the percussion channel 10
    std::uint8_t accentVelocity = 127;
    std::uint8_t normalVelocity = 96;
};

struct HostMidiSettings {
    MidiBackendChoice backend = MidiBackendChoice::automatic;
    std::string midiOut;  // empty = only our own port
    std::string midiIn;
    MetronomeMode metronome = MetronomeMode::port;
    std::string metronomePort;  // empty = only our own port
    MetronomeNotes notes;
};

// The names of our own ports, for other programs to find. Where ports go both ways (ALSA) the
// card's MIDI IN and OUT are one port, OWN_CARD_NAME, as a hardware card's; JACK has the two
// one-way ports OWN_IN_NAME and OWN_OUT_NAME.
inline constexpr const char* OWN_CLIENT_NAME = "VANTOR";
inline constexpr const char* OWN_CARD_NAME = "VANTOR MIDI";
inline constexpr const char* OWN_IN_NAME = "VANTOR MIDI IN";
inline constexpr const char* OWN_OUT_NAME = "VANTOR MIDI OUT";
inline constexpr const char* OWN_METRONOME_NAME = "VANTOR metronome";
// The built-in synthesizer's audio ports, where the host system carries audio (JACK).
inline constexpr const char* OWN_AUDIO_LEFT_NAME = "VANTOR synth left";
inline constexpr const char* OWN_AUDIO_RIGHT_NAME = "VANTOR synth right";

using EnvLookup = std::function<const char*(const char* name)>;

// False with a one-line `error` for a value that makes no sense.
bool read_host_midi_settings(const EnvLookup& env, HostMidiSettings& settings, std::string& error);

}  // namespace vantor
