// The synthesizer on a host without libfluidsynth. This program's build of the loader looks for a
// library that is not there (see CMakeLists.txt): every way the synthesizer is opened says so in
// its one line, nothing is left half open, and the card's MIDI OUT is played by nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "machine/machine.h"
#include "synth/audio_file.h"
#include "synth/fluid_library.h"
#include "synth/synth_engine.h"
#include "synth/synth_sound.h"

namespace vantor {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string missing_line() {
    std::string why;
    EXPECT_EQ(fluid_library(why), nullptr) << "this program's loader found a FluidSynth";
    return why;
}

TEST(WithoutFluidSynth, TheLoaderSaysWhatToInstall) {
    const std::string why = missing_line();
    EXPECT_THAT(why, StartsWith("FluidSynth cannot be loaded (libvantor-absent-fluidsynth.so.3: "));
    EXPECT_THAT(why, HasSubstr(FLUIDSYNTH_INSTALL_HINT));
}

TEST(WithoutFluidSynth, TheEngineAndTheAudioFileDoNotOpenAndSayWhy) {
    const std::string why = missing_line();
    std::string error;
    EXPECT_EQ(SynthEngine::open(choose_sound_font(""), 44100, error), nullptr);
    EXPECT_EQ(error, why);

    MachineConfig config;
    Machine machine(config, ClockKind::virtual_);
    const auto wav = std::filesystem::temp_directory_path() / "vantor-without-fluidsynth.wav";
    std::filesystem::remove(wav);
    error.clear();
    EXPECT_EQ(AudioFile::open(machine.scheduler(), wav.string(), choose_sound_font(""),
                              MetronomeNotes{}, error),
              nullptr);
    EXPECT_EQ(error, why);
    EXPECT_FALSE(std::filesystem::exists(wav));  // no empty file left to mislead
}

// What the host MIDI link opens beside its ports: live sound and the audio file both missing,
// told in the notice, and nothing wired to the card's MIDI OUT or clicks.
TEST(WithoutFluidSynth, LiveSoundAndTheFileAreOneNoticeAndNothingIsWired) {
    const std::string why = missing_line();
    MachineConfig config;
    Machine machine(config, ClockKind::virtual_);
    int outs = 0, metronomes = 0;
    const MidiJackEnds jacks{nullptr, [&](MidiByteSink*) { ++outs; },
                             [&](MetronomeSink*) { ++metronomes; }};
    const auto wav = std::filesystem::temp_directory_path() / "vantor-without-fluidsynth.wav";
    for (const SynthMode mode : {SynthMode::automatic, SynthMode::on}) {
        SynthSettings synth;
        synth.mode = mode;
        synth.audioFile = wav.string();
        std::string notice = "MIDI via nothing";
        const SoundParts sound =
            open_synth_sound(machine, jacks, synth, nullptr, nullptr, HostMidiSettings{}, notice);
        EXPECT_EQ(notice, "MIDI via nothing; no synthesizer: " + why + "; no audio file: " + why);
        EXPECT_FALSE(sound.listensToMidiOut);
        ASSERT_NE(sound.part, nullptr);
        sound.part->shutdown();
    }
    EXPECT_EQ(outs, 0);
    EXPECT_EQ(metronomes, 0);
}

}  // namespace
}  // namespace vantor
