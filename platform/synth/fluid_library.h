// libfluidsynth, loaded when the synthesizer is first wanted instead of linked: the library
// brings some fifty more (GLib, PulseAudio, SDL, X11, Wayland, libsndfile, ...), and loading them
// at every program's start-up cost more than most runs do, which never sound. The header gives
// the types; the functions the synthesizer calls are looked up once into this table.
#pragma once
#include <fluidsynth.h>

#include <memory>
#include <string>

namespace vantor {

struct FluidLibrary {
    decltype(&::fluid_set_log_function) setLogFunction = nullptr;
    decltype(&::new_fluid_settings) newSettings = nullptr;
    decltype(&::delete_fluid_settings) deleteSettings = nullptr;
    decltype(&::fluid_settings_setint) settingsSetInt = nullptr;
    decltype(&::fluid_settings_setnum) settingsSetNum = nullptr;
    decltype(&::fluid_settings_setstr) settingsSetStr = nullptr;
    decltype(&::new_fluid_synth) newSynth = nullptr;
    decltype(&::delete_fluid_synth) deleteSynth = nullptr;
    decltype(&::fluid_synth_sfload) synthSfload = nullptr;
    decltype(&::fluid_synth_noteon) synthNoteOn = nullptr;
    decltype(&::fluid_synth_noteoff) synthNoteOff = nullptr;
    decltype(&::fluid_synth_key_pressure) synthKeyPressure = nullptr;
    decltype(&::fluid_synth_cc) synthCc = nullptr;
    decltype(&::fluid_synth_program_change) synthProgramChange = nullptr;
    decltype(&::fluid_synth_channel_pressure) synthChannelPressure = nullptr;
    decltype(&::fluid_synth_pitch_bend) synthPitchBend = nullptr;
    decltype(&::fluid_synth_sysex) synthSysex = nullptr;
    decltype(&::fluid_synth_all_sounds_off) synthAllSoundsOff = nullptr;
    decltype(&::fluid_synth_write_float) synthWriteFloat = nullptr;
    decltype(&::new_fluid_audio_driver2) newAudioDriver2 = nullptr;
    decltype(&::delete_fluid_audio_driver) deleteAudioDriver = nullptr;
};

// The library the build found, loaded on the first call and kept for the life of the process
// (every later call gives the same answer). Null with a one-line `why` that says what to install
// when it cannot be loaded or lacks a function.
const FluidLibrary* fluid_library(std::string& why);

// The table from the library `file` (a name the dynamic loader searches for, or a path); null with
// the one-line `why` when it does not load or lacks a function.
std::unique_ptr<FluidLibrary> load_fluid_library(const std::string& file, std::string& why);

}  // namespace vantor
