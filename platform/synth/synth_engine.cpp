#include "synth/synth_engine.h"

#include <fluidsynth.h>

#include <filesystem>

namespace vantor {

namespace {
void quiet(int, const char*, void*) {}
}  // namespace

void quiet_fluidsynth() {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, &quiet, nullptr);
}

std::unique_ptr<SynthEngine> SynthEngine::open(const std::string& soundFont, int sampleRate,
                                               std::string& error) {
    quiet_fluidsynth();
    std::error_code ec;
    if (soundFont.empty() || !std::filesystem::is_regular_file(soundFont, ec)) {
        error = soundFont.empty() ? "no SoundFont found" : "no SoundFont at " + soundFont;
        return nullptr;
    }
    std::unique_ptr<SynthEngine> engine(new SynthEngine);
    engine->settings_ = new_fluid_settings();
    if (!engine->settings_) {
        error = "FluidSynth cannot start";
        return nullptr;
    }
    fluid_settings_setnum(engine->settings_, "synth.sample-rate", sampleRate);
    // One thread renders, with no threads of FluidSynth's own: the same input gives the same
    // samples on every run (a scripted run's file must not change from run to run).
    fluid_settings_setint(engine->settings_, "synth.cpu-cores", 1);
    fluid_settings_setint(engine->settings_, "synth.threadsafe-api", 0);
    fluid_settings_setint(engine->settings_, "synth.reverb.active", 1);
    fluid_settings_setint(engine->settings_, "synth.chorus.active", 0);
    engine->synth_ = new_fluid_synth(engine->settings_);
    if (!engine->synth_) {
        error = "FluidSynth cannot start a synthesizer";
        return nullptr;
    }
    if (fluid_synth_sfload(engine->synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
        error = "the SoundFont " + soundFont + " does not load";
        return nullptr;
    }
    engine->sampleRate_ = sampleRate;
    return engine;
}

SynthEngine::~SynthEngine() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void SynthEngine::play(const std::uint8_t* m, std::size_t size) {
    if (size == 0) return;
    const std::uint8_t status = m[0];
    if (status == 0xF0) {
        // FluidSynth takes the bytes between F0 and F7 (GM reset, GS/XG resets, master volume).
        if (size >= 3 && m[size - 1] == 0xF7)
            fluid_synth_sysex(synth_, reinterpret_cast<const char*>(m + 1),
                              static_cast<int>(size - 2), nullptr, nullptr, nullptr, 0);
        return;
    }
    if (status < 0x80 || status >= 0xF0) return;
    const int channel = status & 0x0F;
    const int a = size > 1 ? m[1] : 0;
    const int b = size > 2 ? m[2] : 0;
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth_, channel, a); break;
    case 0x90:
        if (b == 0)
            fluid_synth_noteoff(synth_, channel, a);
        else
            fluid_synth_noteon(synth_, channel, a, b);
        break;
    case 0xA0: fluid_synth_key_pressure(synth_, channel, a, b); break;
    case 0xB0: fluid_synth_cc(synth_, channel, a, b); break;
    case 0xC0: fluid_synth_program_change(synth_, channel, a); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, channel, a); break;
    case 0xE0: fluid_synth_pitch_bend(synth_, channel, a | b << 7); break;
    default: break;
    }
}

void SynthEngine::render(float* left, float* right, int frames) {
    if (frames <= 0) return;
    fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
}

void SynthEngine::silence() {
    for (int channel = 0; channel < 16; ++channel) fluid_synth_all_sounds_off(synth_, channel);
}

}  // namespace vantor
