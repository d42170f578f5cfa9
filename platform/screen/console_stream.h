// Where the console's text goes: standard output, written the way that suits what it is.
//
// A terminal gets each call's text at once, as the PC's screen showed it. A file or a pipe
// gets it in large pieces: the text is held on the machine thread and written when the machine
// is about to wait on the host (a key, MIDI, its pacing), before anything else writes where it
// may go (DOS handle I/O on the standard handles, a program run from the shell, the platform's
// own lines on standard error), at the power-off and the end, when the held text is large and,
// in real time, once it has been held a few milliseconds. So `midimon | less` shows each line
// within milliseconds and a scripted run's thousand "Tick count" lines cost a few writes.
//
// In real time what is written goes through the console's writer thread (console_output.h),
// which never holds the program up; in a scripted run it is written on the machine thread.
#pragma once
#include <string_view>

namespace vantor {

// Sends `text` (UTF-8, as the output shows it) on its way.
void console_write(std::string_view text);

[[nodiscard]] bool stdout_is_terminal();

// For another writer about to put a line of its own on the terminal the console writes to
// (the platform's notices on standard error, file descriptor `fd`): "\n" when the console's
// text stops in mid-line there (a prompt waiting for its key), so that the line does not run
// on from it; "" otherwise. The console then counts as at the start of a line.
[[nodiscard]] std::string_view console_line_break_for(int fd);

}  // namespace vantor
