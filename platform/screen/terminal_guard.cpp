#include "screen/terminal_guard.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace vantor::terminal_guard {

namespace {

// Plain globals: signal handlers can read them. The flags are written on the machine thread
// only, before and after the state they guard.
termios savedModes{};
volatile std::sig_atomic_t modesFd = -1;
volatile std::sig_atomic_t screenFd = -1;

// Attributes off, cursor shown, alternate screen left; a terminal that lacks one of these
// ignores it.
constexpr char LEAVE_SCREEN[] = "\033[0m\033[?25h\033[?1049l\r\n";

// Every signal whose default action ends the process and that the front end does not take
// itself while it runs.
constexpr std::array<int, 16> FATAL_SIGNALS = {
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGQUIT, SIGTRAP,   SIGSYS,
    SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPWR};
constexpr std::size_t FIRST_QUIET_SIGNAL = 6;
std::array<struct sigaction, 32> previousActions{};
std::terminate_handler previousTerminate = nullptr;
bool installed = false;

void on_fatal_signal(int sig, siginfo_t* info, void*) {
    restore_now();
    // Hand the signal to whoever had it before (the default action, or a sanitizer's report).
    sigaction(sig, &previousActions[static_cast<std::size_t>(sig)], nullptr);
    // A fault re-executes the faulting instruction when we return; any other signal (one
    // sent by kill() or raise(), a CPU-time limit) has to be sent again.
    const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    if (!fault || info == nullptr || info->si_code <= 0) raise(sig);
}

void on_terminate() {
    restore_now();
    if (previousTerminate != nullptr) previousTerminate();
    std::abort();
}

}  // namespace

void remember_modes(int fd, const termios& original) {
    savedModes = original;
    modesFd = fd;
}

void set_screen_fd(int fd) { screenFd = fd; }

void forget() {
    modesFd = -1;
    screenFd = -1;
}

void restore_now() {
    if (screenFd >= 0) {
        [[maybe_unused]] ssize_t n = write(screenFd, LEAVE_SCREEN, sizeof LEAVE_SCREEN - 1);
        screenFd = -1;
    }
    if (modesFd >= 0) {
        tcsetattr(modesFd, TCSANOW, &savedModes);
        modesFd = -1;
    }
}

void install_safety_net() {
    if (installed) return;
    installed = true;
    for (std::size_t i = 0; i < FATAL_SIGNALS.size(); ++i) {
        const int sig = FATAL_SIGNALS[i];
        // Past the crash signals (which a sanitizer's report may already hold, and which it
        // gets handed on), only a signal still at its default ends the process.
        struct sigaction current {};
        sigaction(sig, nullptr, &current);
        if (i >= FIRST_QUIET_SIGNAL && current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &previousActions[static_cast<std::size_t>(sig)]);
    }
    std::atexit([] { restore_now(); });
    previousTerminate = std::set_terminate(on_terminate);
}

}  // namespace vantor::terminal_guard
