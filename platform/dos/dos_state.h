// Everything DOS keeps for the running program, in one place so that a reset is one
// assignment of a fresh state and cannot forget a part.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "api/dos.h"
#include "dos/dos_env.h"
#include "dos/dos_search.h"
#include "dos/drive_table.h"
#include "dos/host_files.h"

namespace vantor::dos {

struct Search {
    std::vector<FoundEntry> entries;
    std::size_t next = 0;
};

struct DosState {
    DriveTable drives;
    Environment environment;
    HandleTable handles;
    dos_critical_handler critical = nullptr;
    // Searches still running; DosFind::search points at one of them. A pointer not in this
    // list (a finished search, a copied or stale DosFind) is refused instead of followed.
    std::vector<std::unique_ptr<Search>> searches;
};

DosState& dos_state();
void reset_dos_state();

// Every DOS call costs machine time and lets the machine catch up (no-op without a machine).
void charge_dos_call();

// Runs `attempt` as DOS would: when it needs the critical-error handler, the handler decides.
// Retry runs it again, end terminates the program through dos_exit, fail and ignore give the
// attempt's DOS error (ignore cannot pretend a write happened here). No handler: fail.
int settle(const std::function<Outcome()>& attempt);

// The exit code of a program ended from the critical-error handler, as DOS leaves it.
inline constexpr int CRITICAL_END_EXIT_CODE = 0;

}  // namespace vantor::dos
