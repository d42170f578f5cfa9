#include "dos/dos_boot.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "dos/dos_state.h"
#include "machine/machine.h"

extern char** environ;

namespace {

// The platform boots DOS before it builds the machine, so a scripted run is known by the
// variable that asks for it; a machine already on virtual time counts too.
bool scripted_run() {
    const char* script = std::getenv("VANTOR_SCRIPT");
    if (script && *script) return true;
    const vantor::Machine* machine = vantor::Machine::current();
    return machine && machine->clock_kind() == vantor::ClockKind::virtual_;
}

}  // namespace

void dos_boot(const vantor::MachineConfig& config) {
    using namespace vantor::dos;
    reset_dos_state();
    DosState& state = dos_state();
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    const bool scripted = scripted_run();
    const std::map<char, std::string> fromHost =
        scripted ? std::map<char, std::string>{} : drive_variables(environ);
    state.drives = make_drive_table(cwd, fromHost, config.drives);

    state.environment = environment_from(environ);
    for (const auto& [name, value] : config.env) env_set(state.environment, name, value.c_str());
    if (!scripted && !env_get(state.environment, "COMSPEC")) {
        const char* shell = env_get(state.environment, "SHELL");
        env_set(state.environment, "COMSPEC", shell && *shell ? shell : "/bin/sh");
    }
}

void dos_reset() { vantor::dos::reset_dos_state(); }
