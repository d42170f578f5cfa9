// The synthesizer heard live: rendered period by period on the host's audio thread (inside
// JACK's process callback, or FluidSynth's own audio driver elsewhere: PipeWire, PulseAudio or
// ALSA, the first that opens), each message at the sample its card time falls on. In the
// automatic mode it is silent while another program listens to the card's MIDI OUT port, so a
// part is never heard twice.
#pragma once
#include <memory>
#include <string>

#include "machine/machine_part.h"
#include "machine/scheduler.h"
#include "midi/host_port.h"
#include "synth/synth_feed.h"
#include "synth/synth_player.h"
#include "synth/synth_settings.h"

namespace vantor {

class LiveSynth final : public HostAudioRenderer {
public:
    LiveSynth(std::unique_ptr<SynthEngine> engine, SynthMode mode, const HostOutPort* midiOut)
        : player_(std::move(engine)), mode_(mode), midiOut_(midiOut) {}
    void render_period(float* left, float* right, std::uint32_t frames, Nanos start,
                       Nanos end) override {
        const bool muted = mode_ == SynthMode::automatic && midiOut_ && midiOut_->listened();
        player_.render(left, right, frames, start, end, muted);
    }
    [[nodiscard]] SynthPlayer& player() { return player_; }

private:
    SynthPlayer player_;
    SynthMode mode_;
    const HostOutPort* midiOut_;
};

// Everything live sound is made of, owned by the machine: the feed on the machine thread, the
// player, and the audio output that is not the MIDI system's own.
class LiveSound : public MachinePart {
public:
    ~LiveSound() override;
    void shutdown() override;
    [[nodiscard]] SynthFeed* feed() { return feed_.get(); }

    // The synthesizer for the card's MIDI OUT, heard through `backend`'s audio ports where it
    // has them (then before its start()) or through FluidSynth's audio drivers. `machineToHost`
    // maps machine time to CLOCK_MONOTONIC. Null with a one-line `why` when it cannot sound (no
    // SoundFont, one that does not load, no audio output); `description` says what it plays.
    static std::unique_ptr<LiveSound> open(Scheduler& scheduler, HostMidiBackend* backend,
                                           const HostOutPort* midiOut,
                                           const SynthSettings& settings, MetronomeNotes notes,
                                           Nanos machineToHost, std::string& description,
                                           std::string& why);

private:
    LiveSound() = default;
    std::unique_ptr<LiveSynth> synth_;
    std::unique_ptr<SynthFeed> feed_;
    struct Driver;
    std::unique_ptr<Driver> driver_;
};

}  // namespace vantor
