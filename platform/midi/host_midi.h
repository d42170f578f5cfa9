// Connecting one card's MIDI jacks: to the host's MIDI system (ALSA sequencer or JACK, as the
// environment says; see midi_settings.h), to nothing, or to a loop cable.
#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "machine/midi_wire.h"
#include "midi/host_port.h"
#include "midi/midi_settings.h"
#include "synth/synth_settings.h"

namespace vantor {

class Machine;

struct MidiJackEnds {      // one card's jacks
    MidiByteSink* cardIn;  // bytes arriving at the card's MIDI IN go here (machine thread)
    // call to add a sink to the card's MIDI OUT / metronome output:
    std::function<void(MidiByteSink*)> addOut;
    std::function<void(MetronomeSink*)> addMetronome;
};

// Connects the card's jacks to the host MIDI system as the environment asks. Owns what it
// creates through machine.own(...). Writes its one notice line to stderr. Returns false with a
// one-line `error` when a named port cannot be opened or a requested back end is missing.
bool attach_host_midi(Machine& machine, const MidiJackEnds& jacks, std::string& error);

// The loop cable: MIDI OUT back into MIDI IN (same byte times).
void attach_cable(Machine& machine, const MidiJackEnds& jacks);

// Lists the host's MIDI ports for users (for a `./vantor ports` verb), to `out`.
int list_host_midi_ports(std::ostream& out);

// What attach_host_midi does, with the settings already read and the back ends opened by
// `open` (the tests give a fake). `notice` gets the line to show the user. With `synth`, the
// built-in synthesizer and the audio file are set up as it says.
using BackendOpener =
    std::function<std::unique_ptr<HostMidiBackend>(MidiBackendChoice which, std::string& error)>;
bool attach_host_midi_with(Machine& machine, const MidiJackEnds& jacks,
                           const HostMidiSettings& settings, const BackendOpener& open,
                           std::string& error, std::string& notice,
                           const SynthSettings* synth = nullptr);

}  // namespace vantor
