/*
 * Opens up to two independent outputs, live sound and an audio file, and connects each one's feed
 * to the MIDI OUT and, for a port metronome, to the clicks. An output that fails to open stays
 * null and adds its reason to the notice. The returned part owns both outputs, and the jacks get
 * pointers to their feeds.
 */
#include "synth/synth_sound.h"

#include <memory>

#include "synth/audio_file.h"
#include "synth/live_synth.h"

namespace vantor {

namespace {
// Shut down after the host's threads have stopped: JACK's callback renders the live sound.
struct SynthSound final : MachinePart {
    std::unique_ptr<LiveSound> live;
    std::unique_ptr<AudioFile> file;
    void shutdown() override {
        if (live) live->shutdown();
        if (file) file->shutdown();
    }
};
}  // namespace

SoundParts open_synth_sound(Machine& machine, const MidiJackEnds& jacks, const SynthSettings& synth,
                            HostMidiBackend* backend, const HostOutPort* midiOut,
                            const HostMidiSettings& settings, std::string& notice) {
    auto sound = std::make_unique<SynthSound>();
    // What to add to a machine time to get host time: if host 5000 is machine 0,
    // host_to_machine(0) is -5000 and this is 5000.
    const Nanos machineToHost = -machine.host_to_machine(0);
    if (synth.mode == SynthMode::off) {
        notice += "; synthesizer off (VANTOR_SYNTH=off)";
    } else {
        std::string description, why;
        sound->live = LiveSound::open(machine.scheduler(), backend, midiOut, synth, settings.notes,
                                      machineToHost, description, why);
        notice += sound->live ? "; " + description : "; no synthesizer: " + why;
    }
    // Not tied to the mode: with the synthesizer off the file is still rendered.
    if (!synth.audioFile.empty()) {
        std::string why;
        sound->file = AudioFile::open(machine.scheduler(), synth.audioFile,
                                      choose_sound_font(synth.soundFont), settings.notes, why);
        notice += sound->file ? "; audio to " + synth.audioFile : "; no audio file: " + why;
        if (sound->file) sound->file->tell_failure_to(machine.notices());
    }
    const bool clicks = settings.metronome == MetronomeMode::port;
    if (sound->live) {
        jacks.addOut(sound->live->feed());
        if (clicks) jacks.addMetronome(sound->live->feed());
    }
    if (sound->file) {
        jacks.addOut(&sound->file->feed());
        if (clicks) jacks.addMetronome(&sound->file->feed());
    }
    // Read before the move below, which leaves sound null. The file alone does not count as
    // listening.
    const bool listens = sound->live != nullptr;
    return {std::move(sound), listens};
}

}  // namespace vantor
