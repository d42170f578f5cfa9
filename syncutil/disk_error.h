// The box DOS brings up through the critical-error hook when a disk does not answer: it asks
// whether to try again, give up the call or end the program. It touches only video memory and
// the BIOS keyboard, as a handler inside a failed DOS call must.
#pragma once
#include "api/dos.h"

// Asks DOS for its version once, at start: the handler may not ask DOS itself.
void remember_dos_version();

DosCriticalAnswer disk_error_handler(int errorCode, int drive);
