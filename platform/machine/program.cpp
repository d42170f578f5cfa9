// The program's exit chain and its end, as the C library gives it under DOS.
#include <array>
#include <cstdio>
#include <cstdlib>

#include "api/program.h"
#include "machine/machine.h"
#include "machine/signal_end.h"

namespace {
constexpr int MAX_EXIT_ROUTINES = 32;  // what the C library's atexit table held
std::array<void (*)(), MAX_EXIT_ROUTINES> gExitChain{};
int gExitCount = 0;
bool gExiting = false;
void (*gSignalEnd)(int) = nullptr;
}  // namespace

void dos_set_signal_end(void (*routine)(int signal)) { gSignalEnd = routine; }

namespace vantor {

void run_signal_end_routine(int sig) {
    // Once: a routine that is itself interrupted by a second signal is not run again.
    void (*routine)(int) = gSignalEnd;
    gSignalEnd = nullptr;
    if (routine != nullptr) routine(sig);
    std::fflush(nullptr);
}

}  // namespace vantor

int dos_atexit(void (*routine)()) {
    if (gExitCount == MAX_EXIT_ROUTINES) return -1;
    gExitChain[static_cast<std::size_t>(gExitCount++)] = routine;
    return 0;
}

void dos_exit(int code) {
    // An exit from inside an exit routine ends at once, as it would under DOS.
    if (!gExiting) {
        gExiting = true;
        while (gExitCount > 0) gExitChain[static_cast<std::size_t>(--gExitCount)]();
    }
    std::fflush(nullptr);
    if (vantor::Machine* m = vantor::Machine::current()) m->shutdown();
    std::_Exit(code);
}
