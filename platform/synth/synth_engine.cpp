#include "synth/synth_engine.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "synth/fluid_library.h"

namespace vantor {

namespace {
void quiet(int, const char*, void*) {}
}  // namespace

void quiet_fluidsynth(const FluidLibrary& fluid) {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid.setLogFunction(level, &quiet, nullptr);
}

std::unique_ptr<SynthEngine> SynthEngine::open(const std::string& soundFont, int sampleRate,
                                               std::string& error) {
    const FluidLibrary* fluid = fluid_library(error);
    if (!fluid) return nullptr;
    quiet_fluidsynth(*fluid);
    std::error_code ec;
    if (soundFont.empty() || !std::filesystem::is_regular_file(soundFont, ec)) {
        error = soundFont.empty() ? "no SoundFont found" : "no SoundFont at " + soundFont;
        return nullptr;
    }
    // SoundFonts (and the DLS banks FluidSynth may also take) are RIFF files. Anything else is
    // refused here: FluidSynth would hand it to each of its loaders in turn, and one of them
    // prints a GLib assertion of its own on standard error beside our one line.
    char magic[4] = {};
    if (std::ifstream in(soundFont, std::ios::binary);
        !in.read(magic, sizeof magic) || std::memcmp(magic, "RIFF", sizeof magic) != 0) {
        error = "the SoundFont " + soundFont + " does not load";
        return nullptr;
    }
    std::unique_ptr<SynthEngine> engine(new SynthEngine(*fluid));
    engine->settings_ = fluid->newSettings();
    if (!engine->settings_) {
        error = "FluidSynth cannot start";
        return nullptr;
    }
    fluid->settingsSetNum(engine->settings_, "synth.sample-rate", sampleRate);
    // One thread renders, with no threads of FluidSynth's own: the same input gives the same
    // samples on every run (a scripted run's file must not change from run to run).
    fluid->settingsSetInt(engine->settings_, "synth.cpu-cores", 1);
    fluid->settingsSetInt(engine->settings_, "synth.threadsafe-api", 0);
    fluid->settingsSetInt(engine->settings_, "synth.reverb.active", 1);
    fluid->settingsSetInt(engine->settings_, "synth.chorus.active", 0);
    engine->synth_ = fluid->newSynth(engine->settings_);
    if (!engine->synth_) {
        error = "FluidSynth cannot start a synthesizer";
        return nullptr;
    }
    if (fluid->synthSfload(engine->synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
        error = "the SoundFont " + soundFont + " does not load";
        return nullptr;
    }
    engine->sampleRate_ = sampleRate;
    return engine;
}

SynthEngine::~SynthEngine() {
    if (synth_) fluid_.deleteSynth(synth_);
    if (settings_) fluid_.deleteSettings(settings_);
}

void SynthEngine::play(const std::uint8_t* m, std::size_t size) {
    if (size == 0) return;
    const std::uint8_t status = m[0];
    if (status == 0xF0) {
        // FluidSynth takes the bytes between F0 and F7 (GM reset, GS/XG resets, master volume).
        if (size >= 3 && m[size - 1] == 0xF7)
            fluid_.synthSysex(synth_, reinterpret_cast<const char*>(m + 1),
                              static_cast<int>(size - 2), nullptr, nullptr, nullptr, 0);
        return;
    }
    if (status < 0x80 || status >= 0xF0) return;
    const int channel = status & 0x0F;
    const int a = size > 1 ? m[1] : 0;
    const int b = size > 2 ? m[2] : 0;
    switch (status & 0xF0) {
    case 0x80: fluid_.synthNoteOff(synth_, channel, a); break;
    case 0x90:
        if (b == 0)
            fluid_.synthNoteOff(synth_, channel, a);
        else
            fluid_.synthNoteOn(synth_, channel, a, b);
        break;
    case 0xA0: fluid_.synthKeyPressure(synth_, channel, a, b); break;
    case 0xB0: fluid_.synthCc(synth_, channel, a, b); break;
    case 0xC0: fluid_.synthProgramChange(synth_, channel, a); break;
    case 0xD0: fluid_.synthChannelPressure(synth_, channel, a); break;
    case 0xE0: fluid_.synthPitchBend(synth_, channel, a | b << 7); break;
    default: break;
    }
}

void SynthEngine::render(float* left, float* right, int frames) {
    if (frames <= 0) return;
    fluid_.synthWriteFloat(synth_, frames, left, 0, 1, right, 0, 1);
}

void SynthEngine::silence() {
    for (int channel = 0; channel < 16; ++channel) fluid_.synthAllSoundsOff(synth_, channel);
}

}  // namespace vantor
