// The program's own routine for an ending by a signal (dos_set_signal_end in api/program.h).
#pragma once

namespace vantor {

// Runs the program's routine, if it registered one, at most once. The front end that ends
// the program on a signal calls it with the terminal already given back.
void run_signal_end_routine(int sig);

}  // namespace vantor
