// The built-in synthesizer and the audio file behind one card's MIDI OUT, as the settings ask:
// what the host MIDI link opens beside its ports (see SoundOpener in midi/host_midi.h).
#pragma once
#include <string>

#include "machine/machine.h"
#include "midi/host_midi.h"
#include "synth/synth_settings.h"

namespace vantor {

// Opens live sound (unless VANTOR_SYNTH=off) and the audio file (when one is named), wires them
// to the card's MIDI OUT (and its clicks, when the metronome has a port of its own), and says
// in `notice` what it did; what cannot sound is said there too, and the program runs on.
SoundParts open_synth_sound(Machine& machine, const MidiJackEnds& jacks, const SynthSettings& synth,
                            HostMidiBackend* backend, const HostOutPort* midiOut,
                            const HostMidiSettings& settings, std::string& notice);

}  // namespace vantor
