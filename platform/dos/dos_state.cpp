/*
 * Holds the single DosState, created on first use, and runs host operations under DOS's
 * critical-error rules.
 */
#include "dos/dos_state.h"

#include "dos/short_aliases.h"

#include "api/program.h"
#include "machine/machine.h"
#include "pc/time.h"

namespace vantor::dos {

namespace {
std::unique_ptr<DosState> gState;
}  // namespace

DosState& dos_state() {
    if (!gState) gState = std::make_unique<DosState>();
    return *gState;
}

void reset_dos_state() {
    // References obtained from dos_state() earlier are dead after this. The short aliases live
    // outside DosState, so they are dropped separately.
    gState = std::make_unique<DosState>();
    forget_short_aliases();
}

void charge_dos_call() {
    if (Machine* machine = Machine::current()) machine->spend(DOS_CALL_COST);
}

int settle(const std::function<Outcome()>& attempt) {
    while (true) {
        const Outcome outcome = attempt();
        if (outcome.critical == NO_CRITICAL) return outcome.error;
        // The handler is read afresh in each round, so one installed during a retry takes effect
        // at the next failure.
        const dos_critical_handler handler = dos_state().critical;
        const DosCriticalAnswer answer =
            handler ? handler(outcome.critical, outcome.drive) : DOS_CRITICAL_FAIL;
        switch (answer) {
        case DOS_CRITICAL_RETRY: charge_dos_call(); continue;
        case DOS_CRITICAL_END: dos_exit(CRITICAL_END_EXIT_CODE);
        default: return outcome.error;
        }
    }
}

}  // namespace vantor::dos
