#include "screen/console_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "screen/console_output.h"
#include "screen/console_text.h"

namespace vantor {

namespace {

// Text for a file or a pipe goes out in pieces of up to this much: as much as a pipe holds.
constexpr std::size_t HELD_MOST = 64 * 1024;
// In real time held text goes out at the latest this long (in machine time, which keeps
// within the pacing lead of the wall clock) after it was first held, even from a program that
// never waits for anything.
constexpr Nanos HELD_LONGEST = 10 * NS_PER_MS;
// In real time, what must come after the held text (another writer on the same file) waits at
// most this long for the writer thread to have written it. A reader that has stopped reading
// holds the program up no longer than this, once: until the writer has caught up again, later
// text is handed over without waiting, and what follows it may overtake it.
constexpr Nanos ORDER_WAIT = 50 * NS_PER_MS;
// How long an ending by a signal waits for the reader of standard output to take what is
// still buffered; an orderly end waits as long as the reader needs, as any program would.
constexpr Nanos SIGNAL_END_WAIT = 1000 * NS_PER_MS;

// A scripted run has no real time to keep: its output is written on the machine's own thread,
// and a reader that went away ends it at once, whatever it does next. SIGPIPE is ignored in
// scripted runs, so a closed pipe is this write's EPIPE.
void write_in_step(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && (errno == EPIPE || errno == EIO))
                Machine::request_end(errno == EPIPE ? SIGPIPE : SIGHUP);
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Without a machine, or once its console has finished.
void write_straight(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The console of one machine, from its first text to its shutdown.
class ConsoleStream final : public MachinePart {
public:
    explicit ConsoleStream(Machine& machine)
        : machine_(machine), realTime_(machine.clock_kind() == ClockKind::real),
          hold_(!stdout_is_terminal()) {
        if (realTime_) {
            // Lives until the process ends: the process ends with _Exit, and the writer thread
            // may be blocked on a reader that never comes back.
            output_ = new ConsoleOutput(STDOUT_FILENO, ConsoleOutput::DEFAULT_CAPACITY,
                                        [](int sig) { Machine::request_end(sig); });
        }
        if (hold_) machine.set_output_flush(&ConsoleStream::flush_current);
    }
    ~ConsoleStream() override { forget_current(this); }

    void write(std::string_view text) {
        if (!hold_) {
            // Each call reaches the terminal at once (the programs wait for keys right after
            // their prompts).
            if (realTime_)
                output_->write(text);
            else
                write_in_step(text);
            return;
        }
        if (held_.size() + text.size() > HELD_MOST) hand_over();
        if (held_.empty()) heldSince_ = machine_.now();
        held_.append(text);
        if (held_.size() >= HELD_MOST || (realTime_ && machine_.now() - heldSince_ >= HELD_LONGEST))
            hand_over();
    }

    // Everything held written, or in real time handed to the writer and, when what follows
    // must come after it (`ordered`), written as far as the reader lets it within ORDER_WAIT.
    void flush(bool ordered) {
        hand_over();
        if (!ordered || !realTime_ || !unwritten_) return;
        if (lagging_ && !output_->drain(0)) return;
        lagging_ = !output_->drain(ORDER_WAIT);
        unwritten_ = lagging_;
    }

    void shutdown() override {
        hand_over();
        if (realTime_) {
            const int sig = Machine::ending_signal();
            output_->finish(sig == 0 ? NEVER : SIGNAL_END_WAIT);
        }
        if (hold_) machine_.set_output_flush(nullptr);
        finished_ = true;
    }

    // After the shutdown what the parts still say is written straight through.
    [[nodiscard]] bool finished() const { return finished_; }

    static void flush_current(bool ordered);
    static void forget_current(const ConsoleStream* stream);

private:
    void hand_over() {
        if (held_.empty()) return;
        if (realTime_) {
            output_->write(held_);
            unwritten_ = true;
        } else {
            write_in_step(held_);
        }
        held_.clear();
    }

    Machine& machine_;
    const bool realTime_;
    const bool hold_;  // standard output is a file or a pipe
    ConsoleOutput* output_ = nullptr;
    std::string held_;
    Nanos heldSince_ = 0;
    bool unwritten_ = false;  // handed to the writer and not yet seen written
    bool lagging_ = false;    // the writer did not get it written within ORDER_WAIT
    bool finished_ = false;
};

// Whether the console's text so far ends at the start of a line: nothing yet, a line end,
// or a cleared screen (the cursor at home).
std::atomic<bool> gAtLineStart{true};

// The console of the machine that runs, from its first text until the machine is gone;
// without a machine text is written straight through. A process has one writer thread: a later
// machine in real time (tests build several) writes straight through.
ConsoleStream* gStream = nullptr;
Machine* gStreamMachine = nullptr;
bool gWriterUsed = false;

void ConsoleStream::flush_current(bool ordered) {
    if (gStream != nullptr && !gStream->finished()) gStream->flush(ordered);
}

void ConsoleStream::forget_current(const ConsoleStream* stream) {
    if (gStream != stream) return;
    gStream = nullptr;
    gStreamMachine = nullptr;
}

ConsoleStream* console_stream(Machine& machine) {
    if (gStream != nullptr)
        return gStreamMachine == &machine && !gStream->finished() ? gStream : nullptr;
    if (machine.clock_kind() == ClockKind::real) {
        if (gWriterUsed) return nullptr;
        gWriterUsed = true;
    }
    auto stream = std::make_unique<ConsoleStream>(machine);
    gStream = stream.get();
    gStreamMachine = &machine;
    machine.own(std::move(stream));
    return gStream;
}

}  // namespace

bool stdout_is_terminal() {
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    return terminal;
}

std::string_view console_line_break_for(int fd) {
    if (!stdout_is_terminal() || !isatty(fd)) return "";
    struct stat ours {
    }, theirs{};
    if (fstat(STDOUT_FILENO, &ours) != 0 || fstat(fd, &theirs) != 0 ||
        ours.st_rdev != theirs.st_rdev)
        return "";
    return gAtLineStart.exchange(true) ? "" : "\n";
}

void console_write(std::string_view text) {
    if (!text.empty())
        gAtLineStart = text.back() == '\n' || text == console_clear_text(stdout_is_terminal());
    Machine* machine = Machine::current();
    if (machine == nullptr) {
        write_straight(text);
        return;
    }
    if (ConsoleStream* stream = console_stream(*machine)) {
        stream->write(text);
    } else if (machine->clock_kind() == ClockKind::virtual_) {
        write_in_step(text);
    } else {
        write_straight(text);
    }
}

}  // namespace vantor
