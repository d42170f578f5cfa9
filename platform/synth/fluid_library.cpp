#include "synth/fluid_library.h"

#include <dlfcn.h>

#include "machine/shared_library.h"

namespace vantor {

namespace {
// The file's SONAME and the Debian package that holds it, found when the build was configured.
constexpr const char* LIBRARY = FLUIDSYNTH_LIBRARY;
constexpr const char* INSTALL_HINT = FLUIDSYNTH_INSTALL_HINT;

std::string install_hint() { return INSTALL_HINT; }

template <typename Function>
bool find(void* handle, const char* name, Function& slot, const std::string& file,
          std::string& why) {
    slot = reinterpret_cast<Function>(dlsym(handle, name));
    if (slot) return true;
    why = "FluidSynth's " + file + " has no " + name + " (" + install_hint() + ")";
    return false;
}
}  // namespace

std::unique_ptr<FluidLibrary> load_fluid_library(const std::string& file, std::string& why) {
    // Never closed: FluidSynth's audio drivers keep threads of their own until the process ends.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        why = "FluidSynth cannot be loaded (" + std::string(reason ? reason : file) + "; " +
              install_hint() + ")";
        return nullptr;
    }
    auto lib = std::make_unique<FluidLibrary>();
    auto& f = *lib;
    const bool complete =
        find(handle, "fluid_set_log_function", f.setLogFunction, file, why) &&
        find(handle, "new_fluid_settings", f.newSettings, file, why) &&
        find(handle, "delete_fluid_settings", f.deleteSettings, file, why) &&
        find(handle, "fluid_settings_setint", f.settingsSetInt, file, why) &&
        find(handle, "fluid_settings_setnum", f.settingsSetNum, file, why) &&
        find(handle, "fluid_settings_setstr", f.settingsSetStr, file, why) &&
        find(handle, "new_fluid_synth", f.newSynth, file, why) &&
        find(handle, "delete_fluid_synth", f.deleteSynth, file, why) &&
        find(handle, "fluid_synth_sfload", f.synthSfload, file, why) &&
        find(handle, "fluid_synth_noteon", f.synthNoteOn, file, why) &&
        find(handle, "fluid_synth_noteoff", f.synthNoteOff, file, why) &&
        find(handle, "fluid_synth_key_pressure", f.synthKeyPressure, file, why) &&
        find(handle, "fluid_synth_cc", f.synthCc, file, why) &&
        find(handle, "fluid_synth_program_change", f.synthProgramChange, file, why) &&
        find(handle, "fluid_synth_channel_pressure", f.synthChannelPressure, file, why) &&
        find(handle, "fluid_synth_pitch_bend", f.synthPitchBend, file, why) &&
        find(handle, "fluid_synth_sysex", f.synthSysex, file, why) &&
        find(handle, "fluid_synth_all_sounds_off", f.synthAllSoundsOff, file, why) &&
        find(handle, "fluid_synth_write_float", f.synthWriteFloat, file, why) &&
        find(handle, "new_fluid_audio_driver2", f.newAudioDriver2, file, why) &&
        find(handle, "delete_fluid_audio_driver", f.deleteAudioDriver, file, why);
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    return lib;
}

const FluidLibrary* fluid_library(std::string& why) {
    return loaded_once<FluidLibrary>(
        [](std::string& reason) { return load_fluid_library(LIBRARY, reason); }, why);
}

}  // namespace vantor
