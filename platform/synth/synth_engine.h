// One General MIDI synthesizer: FluidSynth with one SoundFont, fed whole MIDI messages and
// asked for stereo samples. Not thread-safe by itself: one thread plays and renders it (the
// machine thread for a file, the audio thread for live sound).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace vantor {

struct FluidLibrary;

// FluidSynth prints its own warnings and errors (an audio driver that is not there, say); ours
// are one line each. Call before any FluidSynth call that may complain.
void quiet_fluidsynth(const FluidLibrary& fluid);

class SynthEngine {
public:
    // Null with a one-line `error` when FluidSynth cannot be loaded or started or the SoundFont
    // does not load.
    static std::unique_ptr<SynthEngine> open(const std::string& soundFont, int sampleRate,
                                             std::string& error);
    ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // A whole message (status first; System Exclusive from F0 to F7). Real-time and other
    // system messages change nothing.
    void play(const std::uint8_t* message, std::size_t size);
    // `frames` samples of each channel, added to nothing: the buffers are overwritten.
    void render(float* left, float* right, int frames);
    // Every voice stops at once (All Sound Off on every channel).
    void silence();
    [[nodiscard]] int sample_rate() const { return sampleRate_; }

private:
    explicit SynthEngine(const FluidLibrary& fluid) : fluid_(fluid) {}
    const FluidLibrary& fluid_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    int sampleRate_ = 0;
};

}  // namespace vantor
