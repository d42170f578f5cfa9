#include "screen/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "machine/bios_handlers.h"
#include "machine/machine.h"
#include "machine/signal_end.h"
#include "screen/console_stream.h"
#include "screen/curses_screen.h"
#include "screen/key_decoder.h"
#include "screen/stderr_hold.h"
#include "screen/terminal_guard.h"

namespace vantor {

namespace {

// At most this often the screen is sent to the terminal: about the rate a user can follow,
// and what a slow link can carry. Counted in machine time, which in real time follows the
// host's monotonic clock within the pacing margin of a few milliseconds, so a poll loop does
// not pay for a clock read at every port access.
constexpr Nanos DRAW_INTERVAL = NS_PER_S / 60;
// Without a wake-up from the idle wait, the keyboard is looked at this often while the
// program is busy; a key waits at most this long, and a busy loop does not pay for a system
// call at every port access.
constexpr Nanos INPUT_CHECK_INTERVAL = 5 * NS_PER_MS;
// Bells the program wrote to standard error while the screen is up are passed on this often:
// soon enough for an ear, and a busy loop does not read the held file at every look.
constexpr Nanos BELL_CHECK_INTERVAL = 50 * NS_PER_MS;

// Set by the signal handlers, read by the machine thread.
volatile std::sig_atomic_t pendingSignal = 0;
volatile std::sig_atomic_t pendingSince = 0;  // when it came, in monotonic_seconds()
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t shellRunning = 0;
// The program has its own Ctrl-Break handler (INT 23h or INT 1Bh): as under DOS, Ctrl-C then
// reaches it as a key instead of ending it. Kept by the machine thread for the handler.
volatile std::sig_atomic_t breakAsKey = 0;
volatile std::sig_atomic_t breakPending = 0;
Wakeup* signalWakeup = nullptr;

// The Ctrl-C key word: scan code of C, control code 3.
constexpr std::uint16_t CTRL_C_KEY = 0x2E03;

// Seconds of the monotonic clock (clock_gettime may be called from a signal handler).
std::sig_atomic_t monotonic_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::sig_atomic_t>(now.tv_sec);
}

// Repeats of the hangup this soon after the first belong to it.
constexpr std::sig_atomic_t HANGUP_REPEAT_SECONDS = 2;

void on_signal(int sig) {
    if (sig == SIGWINCH) {
        resizePending = 1;
    } else {
        // While the DOS shell has the terminal, Ctrl-C is the shell's business.
        if (sig == SIGINT && shellRunning) return;
        if (sig == SIGINT && breakAsKey && !breakPending) {
            breakPending = 1;
            if (signalWakeup != nullptr) signalWakeup->notify();
            return;
        }
        // A reader that went away (`midimon | head`) fails every write until the machine
        // comes round to ending; only the first one counts.
        if (sig == SIGPIPE && pendingSignal == SIGPIPE) return;
        // A closing terminal sends its hangup more than once, within moments (the kernel,
        // then the shell or terminal program that goes with it): such a repeat is the same
        // ending, not a user insisting, and must not cut the program's rescue of its work
        // short.
        if (sig == SIGHUP && pendingSignal == SIGHUP &&
            monotonic_seconds() - pendingSince < HANGUP_REPEAT_SECONDS)
            return;
        if (pendingSignal != 0) {
            // The machine has not come round to the first one: it is stuck. End now.
            terminal_guard::restore_now();
            _exit(128 + sig);
        }
        pendingSignal = sig;
        pendingSince = monotonic_seconds();
        Machine::request_end(sig);
    }
    if (signalWakeup != nullptr) signalWakeup->notify();
}

// The signals that end a program the orderly way. SIGQUIT is one of them: only `kill` sends it
// (the terminal's quit key is an ordinary key here), and whoever sends it wants the program to
// end, with its notes released and its terminal back, not a core dump.
constexpr std::array<int, 6> HANDLED_SIGNALS = {SIGINT,  SIGTERM, SIGHUP,
                                                SIGQUIT, SIGPIPE, SIGWINCH};

// Makes the program's own process group the terminal's foreground again, after a DOS shell
// with job control took it: changing the terminal's modes from the background would stop the
// process (SIGTTOU) instead of ending it.
void take_foreground(int fd) {
    const pid_t own = getpgrp();
    const pid_t foreground = tcgetpgrp(fd);
    if (foreground < 0 || foreground == own) return;
    sigset_t ttou, previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &previous);
    tcsetpgrp(fd, own);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

class TerminalFrontend final : public Frontend {
public:
    ~TerminalFrontend() override { stop(); }

    void start(Machine& machine) override {
        machine_ = &machine;
        stopped_ = false;
        terminal_guard::install_safety_net();
        inputTerminal_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &originalModes_) == 0;
        terminalSession_ = inputTerminal_ || isatty(STDOUT_FILENO);
        // The notice said at the start has been said; the end says it again.
        eventsSaid_ = machine.notices().events().size();
        if (inputTerminal_) {
            terminal_guard::remember_modes(STDIN_FILENO, originalModes_);
            take_keyboard();
        }
        signalWakeup = &machine.wakeup();
        for (std::size_t i = 0; i < HANDLED_SIGNALS.size(); ++i) {
            struct sigaction action {};
            action.sa_handler = on_signal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(HANDLED_SIGNALS[i], &action, &previousActions_[i]);
        }
    }

    void stop() override {
        if (stopped_ || machine_ == nullptr) return;
        stopped_ = true;
        if (inputTerminal_) take_foreground(STDIN_FILENO);
        screen_.close();
        stderrHold_.end();
        if (inputTerminal_) tcsetattr(STDIN_FILENO, TCSANOW, &originalModes_);
        terminal_guard::forget();
        say_notices_at_end();
        if (ttyFd_ >= 0) close(ttyFd_);
        ttyFd_ = -1;
        for (std::size_t i = 0; i < HANDLED_SIGNALS.size(); ++i)
            sigaction(HANDLED_SIGNALS[i], &previousActions_[i], nullptr);
        signalWakeup = nullptr;
        std::fflush(stdout);
    }

    void poll(Nanos now) override {
        if (stopped_ || ending_) return;
        breakAsKey = machine_->vector(0x23) != &bios_iret || machine_->vector(0x1B) != &bios_iret;
        if (machine_->notices().version() != noticesSeen_ && !suspended_) show_notices();
        if (resizePending) {
            resizePending = 0;
            screen_.resized();
            drawDue_ = 0;
        }
        if (checkInput_ || now >= nextInputCheck_) read_input(now);
        if (now >= nextBellCheck_) {
            nextBellCheck_ = now + BELL_CHECK_INTERVAL;
            stderrHold_.pass_bells();
        }
        decoder_.expire(now);
        auto& keyboard = machine_->bios().keyboard;
        if (breakPending && !keyboard.full()) {
            keyboard.push(CTRL_C_KEY);
            breakPending = 0;
        }
        while (decoder_.has_key() && !keyboard.full()) {
            keyboard.push(decoder_.front());
            decoder_.pop();
        }
        if (machine_->video_used() && !suspended_ && now >= drawDue_) draw(false);
    }

    [[nodiscard]] Nanos next_due() const override {
        // Before the machine goes idle: a screen the terminal does not show yet is drawn when
        // the rate allows, even if nothing else wakes the machine.
        if (stopped_ || machine_ == nullptr) return NEVER;
        Nanos due = decoder_.deadline();
        if (machine_->video_used() && !suspended_ && !screenFailed_ && drawDue_ < due &&
            (!screen_.is_open() || screen_.differs(screen_state()))) {
            due = drawDue_;
        }
        return due;
    }

    // The keyboard's input has ended (a terminal that closed, a file or pipe that ran out)
    // and every key it brought is in the BIOS buffer: a program that asks for one more would
    // wait forever, and the machine ends it as a hang-up ends it.
    [[nodiscard]] bool keys_ended() const override {
        return inputEnded_ && !decoder_.has_key() && decoder_.deadline() == NEVER;
    }

    [[nodiscard]] int input_fd() const override {
        // While the DOS shell has the terminal, its keys are the shell's.
        return inputOpen_ && !suspended_ ? STDIN_FILENO : -1;
    }
    // The keyboard is looked at as soon as a wait ends with it readable; a wait that found it
    // quiet counts as a look, so a program that sleeps often makes no looks of its own.
    void input_waited(bool readable, Nanos at) override {
        if (readable)
            checkInput_ = true;
        else
            nextInputCheck_ = std::max(nextInputCheck_, at + INPUT_CHECK_INTERVAL);
    }

    void refresh(bool force) override {
        if (stopped_ || suspended_ || machine_ == nullptr || !machine_->video_used()) return;
        if (force || machine_->now() >= drawDue_) draw(force);
    }

    void suspend() override {
        if (stopped_ || suspended_) return;
        suspended_ = true;
        shellRunning = 1;
        screen_.suspend();
        stderrHold_.end();  // the shell writes to the terminal itself
        if (inputTerminal_) tcsetattr(STDIN_FILENO, TCSANOW, &originalModes_);
        std::fflush(stdout);
    }

    void resume() override {
        if (stopped_ || !suspended_) return;
        if (inputTerminal_) take_keyboard();
        screen_.resume();
        if (screen_.is_open()) stderrHold_.begin();
        shellRunning = 0;
        suspended_ = false;
        if (machine_->video_used()) draw(true);
    }

private:
    // Single keys, no echo, no line editing; Ctrl-C still interrupts. Ctrl-Z and Ctrl-\ are
    // keys like any other, as on the PC (stopping the program would leave the card and the
    // terminal as they are), and Ctrl-S/Ctrl-Q do not stop the output.
    void take_keyboard() {
        termios modes = originalModes_;
        modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
        modes.c_lflag |= ISIG;
        modes.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }

    void read_input(Nanos now) {
        checkInput_ = false;
        nextInputCheck_ = now + INPUT_CHECK_INTERVAL;
        if (!inputOpen_ || suspended_) return;
        // Room for a pasted line in one go; more is read at the next check.
        for (int round = 0; round < 16; ++round) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) return;
            if ((p.revents & POLLIN) == 0) {
                if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) end_of_input();
                return;
            }
            char bytes[256];
            const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n <= 0) {
                // End of input (a file or pipe ran out, the terminal hung up): nothing more
                // will come, and a readable descriptor at end of file must not keep waking
                // the idle wait.
                if (n == 0 || (errno != EINTR && errno != EAGAIN)) end_of_input();
                return;
            }
            const std::size_t refusedBefore = decoder_.refused();
            decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), now);
            if (decoder_.refused() != refusedBefore) ring_bell();
            if (static_cast<std::size_t>(n) < sizeof bytes) return;
        }
    }

    // A character typed that no PC key could give is refused the way a PC refuses a key, with
    // the bell; on the controlling terminal, so that piped output stays text.
    void ring_bell() {
        const int fd = tty_fd() >= 0 ? tty_fd() : isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
        if (fd >= 0) write_all(fd, "\a");
    }

    int tty_fd() {
        if (ttyFd_ == -2) ttyFd_ = open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return ttyFd_;
    }

    static void write_all(int fd, std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = write(fd, text.data(), text.size());
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // What the platform has to tell the user (where MIDI goes, input dropped, a server gone)
    // stays in sight in the terminal's title while the program runs; a line on standard error
    // would be covered by the screen at once, so while the screen is up on the same terminal
    // the lines wait for the end.
    void show_notices() {
        const Notices& notices = machine_->notices();
        noticesSeen_ = notices.version();
        if (terminalSession_ && tty_fd() >= 0) {
            std::string title = notices.where();
            for (const std::string& event : notices.events())
                title += (title.empty() ? "" : "; ") + event;
            title = std::string(program_invocation_short_name) + ": " + title;
            for (char& c : title)
                if (static_cast<unsigned char>(c) < 0x20) c = ' ';
            // The title the terminal had is pushed first and popped at the end (xterm's title
            // stack; terminals without one ignore both).
            write_all(tty_fd(),
                      std::string(titleSet_ ? "" : "\033[22;2t") + "\033]2;" + title + "\007");
            titleSet_ = true;
        }
        const bool screenCoversErrors = screen_.is_open() && isatty(STDERR_FILENO);
        if (screenCoversErrors) return;
        // After what the program wrote before the notice came, when both go to one place.
        if (eventsSaid_ < notices.events().size()) {
            machine_->flush_output();
            start_notice_line();
        }
        for (; eventsSaid_ < notices.events().size(); ++eventsSaid_)
            std::fprintf(stderr, "vantor: %s\n", notices.events()[eventsSaid_].c_str());
    }

    // A teletype program's text may stop in mid-line on the same terminal (a prompt waiting
    // for its key, a dump being shown): the notice starts a line of its own rather than run on
    // from it. After a full screen the terminal is back as it was, so nothing is added.
    void start_notice_line() {
        if (screenShown_) return;
        const std::string_view lineBreak = console_line_break_for(STDERR_FILENO);
        std::fwrite(lineBreak.data(), 1, lineBreak.size(), stderr);
    }

    // After the end, where MIDI went is said again (the first line went by before the
    // screen), with whatever else could not be said while the screen was up.
    void say_notices_at_end() {
        const Notices& notices = machine_->notices();
        if (titleSet_ && tty_fd() >= 0) write_all(tty_fd(), "\033[23;2t");
        titleSet_ = false;
        if ((!whereSaidAtEnd_ && !notices.where().empty()) || eventsSaid_ < notices.events().size())
            start_notice_line();
        if (!whereSaidAtEnd_ && !notices.where().empty())
            std::fprintf(stderr, "vantor: %s\n", notices.where().c_str());
        whereSaidAtEnd_ = true;
        for (; eventsSaid_ < notices.events().size(); ++eventsSaid_)
            std::fprintf(stderr, "vantor: %s\n", notices.events()[eventsSaid_].c_str());
        std::fflush(stderr);
    }

    void end_of_input() {
        inputOpen_ = false;
        inputEnded_ = true;
    }

    void draw(bool force) {
        if (!screen_.is_open()) {
            if (screenFailed_ || !screen_.open()) {
                screenFailed_ = true;
                drawDue_ = NEVER;
                return;
            }
            force = true;
            screenShown_ = true;
            stderrHold_.begin();
        }
        screen_.draw(screen_state(), force);
        drawDue_ = machine_->now() + DRAW_INTERVAL;
    }

    [[nodiscard]] ScreenState screen_state() const {
        const Bios& bios = machine_->bios();
        ScreenState state;
        state.cells = &machine_->shown_screen();
        state.monochrome = bios.monochrome;
        state.cursorRow = bios.cursorRow;
        state.cursorColumn = bios.cursorColumn;
        state.cursorStart = bios.cursorStart;
        state.cursorEnd = bios.cursorEnd;
        return state;
    }

    // SIGINT, SIGTERM, SIGHUP or SIGQUIT: the user (or the system) ends the program as
    // Ctrl-Break ends a DOS program: no exit chain of its own, but the program's signal-end
    // routine (its rescue of unsaved work) runs, the machine's parts shut down (MIDI released,
    // a DOS shell hung up) and the terminal comes back, and the status says which signal it
    // was. SIGPIPE (the reader of standard output has gone) and the end
    // of input end it the same way rather than killing it with the terminal still in
    // single-key mode.
    void end_by_signal(int sig) override { end_on_signal(sig); }

    [[noreturn]] void end_on_signal(int sig) {
        ending_ = true;
        // What the program wrote before the ending comes before anything the ending says.
        machine_->flush_output();
        // The terminal back first, then the program's rescue of its work, then the parts
        // (their last words: drops counted, the notes released, a DOS shell hung up), said
        // once they are known.
        stop();
        // stop() gave the signals back their old actions; a late repeat of the hangup or of
        // the broken pipe would end the process by default in the middle of the rescue.
        signal(SIGHUP, SIG_IGN);
        signal(SIGPIPE, SIG_IGN);
        run_signal_end_routine(sig);
        machine_->shutdown();
        say_notices_at_end();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(128 + sig);
    }

    Machine* machine_ = nullptr;
    CursesScreen screen_;
    KeyDecoder decoder_;
    termios originalModes_{};
    std::array<struct sigaction, HANDLED_SIGNALS.size()> previousActions_{};
    bool inputTerminal_ = false;
    bool screenShown_ = false;  // the full screen has been up (a program that draws)
    bool inputOpen_ = true;
    bool inputEnded_ = false;
    int ttyFd_ = -2;                // the controlling terminal, opened when first needed; -1: none
    bool terminalSession_ = false;  // standard input or output is a terminal
    bool titleSet_ = false;
    bool whereSaidAtEnd_ = false;
    std::uint64_t noticesSeen_ = 0;
    std::size_t eventsSaid_ = 0;
    bool stopped_ = true;
    bool ending_ = false;
    bool suspended_ = false;
    bool screenFailed_ = false;
    StderrHold stderrHold_;  // standard error while the screen is on the terminal
    bool checkInput_ = true;
    Nanos nextBellCheck_ = 0;
    Nanos nextInputCheck_ = 0;
    Nanos drawDue_ = 0;
};

}  // namespace

std::unique_ptr<Frontend> make_terminal_frontend() { return std::make_unique<TerminalFrontend>(); }

}  // namespace vantor
