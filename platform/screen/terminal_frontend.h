// The front end for a user at a terminal: keys typed there go into the BIOS keyboard buffer,
// the text screen is shown there once a program uses video memory, and the terminal gets its
// modes back on every way out (an orderly end, Ctrl-C, a hang-up, a crash).
#pragma once
#include <memory>

#include "machine/frontend.h"

namespace vantor {

std::unique_ptr<Frontend> make_terminal_frontend();

}  // namespace vantor
