// Building the emulated PC for a run: from a scenario script (virtual time, traces) or from
// the environment (real time, the user's terminal and MIDI ports).
#pragma once
#include <memory>
#include <string>

#include "machine/machine.h"

namespace vantor {

// Builds the machine and its devices; on failure writes one line to standard error and
// returns nullptr (the caller exits with status 2).
std::unique_ptr<Machine> build_machine();

}  // namespace vantor
