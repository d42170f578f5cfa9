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

// The program is being ended by a signal (SIGTERM; SIGHUP when its terminal closes; SIGINT
// when it has no Ctrl-Break handler of its own): the exit chain does not run. A program that
// holds work the user would lose registers one routine here; it runs once, with the signal's
// number, on the program's thread, after the terminal is given back (standard error is the
// user's again) and before the machine shuts down. The DOS file calls work then; the card,
// the keyboard and the screen do not. A second registration replaces the first; nullptr
// removes it.
void dos_set_signal_end(void (*routine)(int signal));
