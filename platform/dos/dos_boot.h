// Sets DOS up for the program before dos_main runs: the drive letters and the environment.
#pragma once
#include "machine/machine_config.h"

// Drive C: is the current folder unless the configuration names another; further letters
// come from the configuration and, in runs on a real terminal, from VANTOR_DRIVE_A ..
// VANTOR_DRIVE_Z=FOLDER (a script's run stays what the script says). The environment is the
// host's plus the configuration's variables; a real run without COMSPEC gets the user's shell
// (SHELL, else /bin/sh) so that the programs' DOS shell has something to run. Open files,
// searches and the critical-error handler start afresh.
void dos_boot(const vantor::MachineConfig& config);

// Closes every file and forgets drives, environment, searches and handler (tests).
void dos_reset();
