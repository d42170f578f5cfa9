// INT 21h function 4Bh: run a program (the DOS shell) and wait for it. The terminal belongs to
// the child meanwhile; the machine keeps running, so the card's interrupt handler goes on
// servicing MIDI while the user is in the shell.
#include <signal.h>
#include <time.h>

#include <memory>

#include "api/dos.h"
#include "dos/dos_state.h"
#include "dos/host_spawn.h"
#include "machine/host_clock.h"
#include "machine/machine.h"

using namespace vantor::dos;

namespace {

// How often the wait looks at the child; the machine's devices are serviced in between
// (in real time the idle wait also ends early for any input or interrupt).
constexpr vantor::Nanos CHILD_POLL = 10 * vantor::NS_PER_MS;
// An idle wait that came back sooner than this did not sleep (input waiting for the child on
// the terminal wakes it at once): sleep on the child instead, so the wait never spins.
constexpr vantor::Nanos SHORTEST_IDLE = 1 * vantor::NS_PER_MS;

// The terminal's interrupt and quit keys are meant for the child, not for the program that
// waits for it (what system() does too).
class InterruptKeysIgnored {
public:
    InterruptKeysIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &oldInterrupt_);
        sigaction(SIGQUIT, &ignore, &oldQuit_);
    }
    ~InterruptKeysIgnored() {
        sigaction(SIGINT, &oldInterrupt_, nullptr);
        sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    InterruptKeysIgnored(const InterruptKeysIgnored&) = delete;
    InterruptKeysIgnored& operator=(const InterruptKeysIgnored&) = delete;

private:
    struct sigaction oldInterrupt_ {};
    struct sigaction oldQuit_ {};
};

class TerminalHandedOver {
public:
    explicit TerminalHandedOver(vantor::Frontend* frontend) : frontend_(frontend) {
        if (frontend_) frontend_->suspend();
    }
    ~TerminalHandedOver() {
        if (frontend_) {
            frontend_->resume();
            frontend_->refresh(true);
        }
    }
    TerminalHandedOver(const TerminalHandedOver&) = delete;
    TerminalHandedOver& operator=(const TerminalHandedOver&) = delete;

private:
    vantor::Frontend* frontend_;
};

// The child that runs while the program waits for it, for an ending that comes meanwhile (a
// signal, a hang-up): the machine's shutdown hangs the child up rather than leaving a shell
// behind that holds the terminal.
Child* gRunningChild = nullptr;

class ChildHangUp final : public vantor::MachinePart {
public:
    void shutdown() override {
        if (gRunningChild) gRunningChild->hang_up(1000 * vantor::NS_PER_MS);
    }
};

class ChildRunning {
public:
    explicit ChildRunning(Child& child) {
        static vantor::Machine* registeredWith = nullptr;
        vantor::Machine* machine = vantor::Machine::current();
        if (machine && registeredWith != machine) {
            machine->own(std::make_unique<ChildHangUp>());
            registeredWith = machine;
        }
        gRunningChild = &child;
    }
    ~ChildRunning() { gRunningChild = nullptr; }
    ChildRunning(const ChildRunning&) = delete;
    ChildRunning& operator=(const ChildRunning&) = delete;
};

void idle_while_child_runs(int pidfd) {
    vantor::Machine* machine = vantor::Machine::current();
    if (!machine) {
        wait_child_fd(pidfd, CHILD_POLL);
        return;
    }
    if (machine->clock_kind() == vantor::ClockKind::virtual_) {
        // Virtual time would race ahead of a child that runs in wall time: pace it by the child.
        wait_child_fd(pidfd, CHILD_POLL);
        machine->idle_until(machine->now() + CHILD_POLL);
        return;
    }
    const vantor::Nanos before = vantor::monotonic_now();
    machine->idle_until(machine->now() + CHILD_POLL);
    if (vantor::monotonic_now() - before < SHORTEST_IDLE) wait_child_fd(pidfd, CHILD_POLL);
}

}  // namespace

int dos_exec(const char* program, const char* arguments, int* exitCode) {
    charge_dos_call();
    int ignored = 0;
    if (!exitCode) exitCode = &ignored;
    *exitCode = 0;
    if (!program) return DOS_FILE_NOT_FOUND;
    DosState& state = dos_state();
    const auto host = find_program(state.drives, program, env_get(state.environment, "PATH"));
    if (!host) return DOS_FILE_NOT_FOUND;

    std::vector<char*> environment = env_block(state.environment);
    vantor::Machine* machine = vantor::Machine::current();
    // The child writes to the same standard output and error: the console's held text first.
    if (machine) machine->flush_output();
    const InterruptKeysIgnored keysForChild;
    const TerminalHandedOver handedOver(machine ? machine->frontend() : nullptr);
    Child child;
    const int error =
        child.spawn(*host, split_arguments(arguments ? arguments : ""), environment.data());
    if (error != DOS_OK) return error;
    const ChildRunning running(child);
    *exitCode = child.wait(idle_while_child_runs);
    return DOS_OK;
}
