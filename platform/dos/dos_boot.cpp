#include "dos/dos_boot.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "dos/dos_state.h"
#include "machine/machine.h"

extern char** environ;

void dos_boot(const vantor::MachineConfig& config) {
    using namespace vantor::dos;
    reset_dos_state();
    DosState& state = dos_state();
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    // The drive folders come with the configuration (from the script, or from the host's
    // VANTOR_DRIVE_X settings, read once at boot).
    state.drives = make_drive_table(cwd, {}, config.drives);

    state.environment = environment_from(environ);
    for (const auto& [name, value] : config.env) env_set(state.environment, name, value.c_str());
    if (!config.scripted && !env_get(state.environment, "COMSPEC")) {
        const char* shell = env_get(state.environment, "SHELL");
        env_set(state.environment, "COMSPEC", shell && *shell ? shell : "/bin/sh");
    }
}

void dos_reset() { vantor::dos::reset_dos_state(); }
