// syncutil's one way out and what it puts back.
#pragma once

// Keeps what the program must give back at its end: the screen with the cursor, the
// critical-error handler it replaces with the disk-error box, and the Ctrl-Break handlers it
// replaces with ones that do nothing (Ctrl-C then comes as a key). Registers the exit sequence on
// the exit chain, so that an end the program does not choose (E in the disk-error box) still
// shuts the card down and gives the screen back.
void take_over_machine();
// Saves the whole screen and the cursor for the end; false when it cannot.
bool keep_start_screen();

// The exit sequence: the card reset and its driver shut down, the screen and the cursor as they
// were before the program started, "\nFATAL - %s\n" on the standard error stream when there is
// a text, the old critical-error and Ctrl-Break handlers back; exit code 0.
[[noreturn]] void fatal_exit(const char* text);
