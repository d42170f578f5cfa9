// A program of the suite: DOS starts it at dos_main and ends it through dos_exit.
#pragma once

// Each program defines this; the platform's main() builds the machine first.
int dos_main(int argc, char* argv[]);

// Ends the program with an exit code: the exit chain runs (last registered first), then the
// platform shuts the machine down (terminal restored, traces written). Returning from dos_main
// does the same.
[[noreturn]] void dos_exit(int code);
// Registers a routine for the exit chain (atexit); at most 32.
int dos_atexit(void (*routine)());
