// The last line of defence for the user's terminal: whatever way the process ends (a crash,
// an uncaught exception, exit() from deep inside, a second Ctrl-C while the machine is stuck),
// the terminal gets its original modes back and the screen leaves full-screen mode. Everything
// here that runs from a signal handler is async-signal-safe: a tcsetattr and a write.
#pragma once
#include <termios.h>

namespace vantor::terminal_guard {

// The modes `fd` had before the platform changed them; restore_now() puts them back.
void remember_modes(int fd, const termios& original);
// The descriptor the full-screen renderer writes to while it is running (-1: not running);
// restore_now() then also writes the sequence that leaves the alternate screen.
void set_screen_fd(int fd);
// The orderly stop has put everything back itself: nothing left to restore.
void forget();

// Async-signal-safe.
void restore_now();

// Once per process: fatal signals, atexit and std::terminate restore the terminal before the
// process goes down the way it would have without us.
void install_safety_net();

}  // namespace vantor::terminal_guard
