// Connecting one card's MIDI jacks: to the host's MIDI system (ALSA sequencer or JACK, as the
// environment says; see midi_settings.h), to nothing, or to a loop cable.
#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "machine/machine_part.h"
#include "machine/midi_wire.h"
#include "midi/host_port.h"
#include "midi/midi_settings.h"

namespace vantor {

class Machine;

struct MidiJackEnds {      // one card's jacks
    MidiByteSink* cardIn;  // bytes arriving at the card's MIDI IN go here (machine thread)
    // call to add a sink to the card's MIDI OUT / metronome output:
    std::function<void(MidiByteSink*)> addOut;
    std::function<void(MetronomeSink*)> addMetronome;
    // The loop cable is at MIDI IN (cardIn is then null for the host): the notice says so.
    bool cableAtIn = false;
};

// What else plays the card's MIDI OUT beside the host port (the built-in synthesizer, an audio
// file). It is opened with the back end (null when there is no host MIDI system) and our MIDI
// OUT port before the system starts (JACK's audio ports must be there when it does), wires
// itself to the jacks, and adds its words to `notice`. Its part shuts down after the host's
// threads have stopped; `listensToMidiOut` says it plays MIDI OUT itself (the notice then does
// not ask for a connection there).
struct SoundParts {
    std::unique_ptr<MachinePart> part;
    bool listensToMidiOut = false;
};
using SoundOpener =
    std::function<SoundParts(HostMidiBackend* backend, const HostOutPort* midiOut,
                             const HostMidiSettings& settings, std::string& notice)>;

// Connects the card's jacks to the host MIDI system as the environment asks, and to `sound`
// when given. Owns what it creates through machine.own(...). Writes its one notice line to
// stderr. Returns false with a one-line `error` when a named port cannot be opened or a
// requested back end is missing.
bool attach_host_midi(Machine& machine, const MidiJackEnds& jacks, std::string& error,
                      const SoundOpener& sound = {});

// The loop cable: MIDI OUT back into MIDI IN (same byte times).
void attach_cable(Machine& machine, const MidiJackEnds& jacks);

// Lists the host's MIDI ports for users (for a `./vantor ports` verb), to `out`.
int list_host_midi_ports(std::ostream& out);

// What attach_host_midi does, with the settings already read and the back ends opened by
// `open` (the tests give a fake). `notice` gets the line to show the user.
using BackendOpener =
    std::function<std::unique_ptr<HostMidiBackend>(MidiBackendChoice which, std::string& error)>;
bool attach_host_midi_with(Machine& machine, const MidiJackEnds& jacks,
                           const HostMidiSettings& settings, const BackendOpener& open,
                           std::string& error, std::string& notice, const SoundOpener& sound = {});

}  // namespace vantor
