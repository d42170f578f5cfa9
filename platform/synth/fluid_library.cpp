/*
 * Looks up FluidSynth's functions by name at run time and hands them out as one table. The loader
 * fills a fresh table from a given library file and gives up at the first failure, leaving the
 * reason in `why`. The process-wide accessor runs that loader on the library chosen at build time,
 * and both the live audio driver and the synthesizer engine get their functions through it.
 */
#include "synth/fluid_library.h"

#include "machine/shared_library.h"

namespace vantor {

namespace {
// The file's SONAME and the Debian package that holds it, found when the build was configured.
constexpr const char* LIBRARY = FLUIDSYNTH_LIBRARY;
constexpr const char* INSTALL_HINT = FLUIDSYNTH_INSTALL_HINT;
}  // namespace

std::unique_ptr<FluidLibrary> load_fluid_library(const std::string& file, std::string& why) {
    // Never closed: FluidSynth's audio drivers keep threads of their own until the process ends.
    SharedLibrary library("FluidSynth", file.c_str(), INSTALL_HINT);
    if (!library.open(why)) return nullptr;
    auto lib = std::make_unique<FluidLibrary>();
    auto& f = *lib;
    // The chain stops at the first name that is not found, so `why` tells of that one. The
    // compiler cannot check a name against its field: a mismatched pair would build and then call
    // through the wrong signature. A new function needs both a field in the struct and a line
    // here.
    const bool complete =
        library.find("fluid_set_log_function", f.setLogFunction, why) &&
        library.find("new_fluid_settings", f.newSettings, why) &&
        library.find("delete_fluid_settings", f.deleteSettings, why) &&
        library.find("fluid_settings_setint", f.settingsSetInt, why) &&
        library.find("fluid_settings_setnum", f.settingsSetNum, why) &&
        library.find("fluid_settings_setstr", f.settingsSetStr, why) &&
        library.find("new_fluid_synth", f.newSynth, why) &&
        library.find("delete_fluid_synth", f.deleteSynth, why) &&
        library.find("fluid_synth_sfload", f.synthSfload, why) &&
        library.find("fluid_synth_noteon", f.synthNoteOn, why) &&
        library.find("fluid_synth_noteoff", f.synthNoteOff, why) &&
        library.find("fluid_synth_key_pressure", f.synthKeyPressure, why) &&
        library.find("fluid_synth_cc", f.synthCc, why) &&
        library.find("fluid_synth_program_change", f.synthProgramChange, why) &&
        library.find("fluid_synth_channel_pressure", f.synthChannelPressure, why) &&
        library.find("fluid_synth_pitch_bend", f.synthPitchBend, why) &&
        library.find("fluid_synth_sysex", f.synthSysex, why) &&
        library.find("fluid_synth_all_sounds_off", f.synthAllSoundsOff, why) &&
        library.find("fluid_synth_write_float", f.synthWriteFloat, why) &&
        library.find("new_fluid_audio_driver2", f.newAudioDriver2, why) &&
        library.find("delete_fluid_audio_driver", f.deleteAudioDriver, why);
    // A partly filled table is dropped, so callers use the pointers without testing each one. The
    // move is spelled out because a conditional expression does not move a local by itself.
    return complete ? std::move(lib) : nullptr;
}

const FluidLibrary* fluid_library(std::string& why) {
    return loaded_once<FluidLibrary>(
        [](std::string& reason) { return load_fluid_library(LIBRARY, reason); }, why);
}

}  // namespace vantor
