// The console of the teletype programs on standard output and the BIOS keyboard.
#include "api/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "api/pc.h"
#include "machine/machine.h"
#include "screen/console_output.h"
#include "screen/console_text.h"

namespace {

// The scan code an extended key still owes: getch gives 0 first, then this.
int owedScanCode = -1;

void spend(vantor::Nanos cost) {
    if (auto* machine = vantor::Machine::current()) machine->spend(cost);
}

bool output_is_terminal() {
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    return terminal;
}

// How long an ending by a signal waits for the reader of standard output to take what is
// still buffered; an orderly end waits as long as the reader needs, as any program would.
constexpr vantor::Nanos SIGNAL_END_WAIT = 1000 * vantor::NS_PER_MS;

// The machine's console output: started with the first text, finished by the machine's
// shutdown. Afterwards (and without a machine) text is written straight through.
vantor::ConsoleOutput* gOutput = nullptr;
vantor::Machine* gOutputMachine = nullptr;

class ConsoleOutputPart final : public vantor::MachinePart {
public:
    void shutdown() override {
        if (!gOutput) return;
        const int sig = vantor::Machine::ending_signal();
        gOutput->finish(sig == 0 ? vantor::NEVER : SIGNAL_END_WAIT);
        gOutputMachine = nullptr;
    }
};

vantor::ConsoleOutput* console_output() {
    vantor::Machine* machine = vantor::Machine::current();
    if (machine == nullptr) return nullptr;
    if (gOutputMachine == machine) return gOutput;
    if (gOutput != nullptr) return nullptr;  // finished: the machine is shutting down
    // Lives until the process ends: the process ends with _Exit, and the writer thread may be
    // blocked on a reader that never comes back.
    gOutput = new vantor::ConsoleOutput(STDOUT_FILENO, vantor::ConsoleOutput::DEFAULT_CAPACITY,
                                        [](int sig) { vantor::Machine::request_end(sig); });
    gOutputMachine = machine;
    machine->own(std::make_unique<ConsoleOutputPart>());
    return gOutput;
}

// A scripted run has no real time to keep: its output is written in step with it, on the
// machine's own thread (no hand-over to a writer thread for every call), and a reader that went
// away ends it at once, whatever it does next. SIGPIPE is ignored in scripted runs, so a closed
// pipe is this write's EPIPE.
void write_in_step(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && (errno == EPIPE || errno == EIO))
                vantor::Machine::request_end(errno == EPIPE ? SIGPIPE : SIGHUP);
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void write_out(std::string_view text) {
    vantor::Machine* machine = vantor::Machine::current();
    if (machine != nullptr && machine->clock_kind() == vantor::ClockKind::virtual_) {
        write_in_step(text);
        return;
    }
    // Each call reaches the output at once, as on the PC (the programs wait for keys right
    // after their prompts), but never waits for the reader.
    if (vantor::ConsoleOutput* output = console_output()) {
        output->write(text);
        return;
    }
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void write_cp437(std::string_view cp437) {
    spend(static_cast<vantor::Nanos>(cp437.size()) * vantor::CONSOLE_CHAR_COST);
    write_out(vantor::console_text(cp437));
}

}  // namespace

int con_vprintf(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        write_cp437(std::string_view(small, static_cast<std::size_t>(length)));
    } else {
        std::vector<char> large(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        write_cp437(std::string_view(large.data(), static_cast<std::size_t>(length)));
    }
    va_end(again);
    return length;
}

int con_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = con_vprintf(format, args);
    va_end(args);
    return length;
}

void con_putc(int character) {
    const char c = static_cast<char>(character);
    write_cp437(std::string_view(&c, 1));
}

void con_puts(const char* text) { write_cp437(text); }

void con_clear_screen() {
    spend(vantor::BIOS_CALL_COST);
    write_out(vantor::console_clear_text(output_is_terminal()));
}

bool con_kbhit() {
    if (owedScanCode >= 0) {
        spend(vantor::BIOS_CALL_COST);
        return true;
    }
    return bios_key_ready();
}

int con_getch() {
    if (owedScanCode >= 0) {
        spend(vantor::BIOS_CALL_COST);
        const int scan = owedScanCode;
        owedScanCode = -1;
        return scan;
    }
    const std::uint16_t key = bios_key_read();
    const int character = key & 0xFF;
    if (character == 0) owedScanCode = key >> 8;
    return character;
}

int con_getche() {
    const bool owed = owedScanCode >= 0;
    const int character = con_getch();
    if (!owed && character != 0) con_putc(character);
    return character;
}

void con_delay_ms(unsigned milliseconds) {
    auto* machine = vantor::Machine::current();
    if (machine == nullptr) {
        usleep(static_cast<useconds_t>(milliseconds) * 1000);
        return;
    }
    const vantor::Nanos end =
        machine->now() + static_cast<vantor::Nanos>(milliseconds) * vantor::NS_PER_MS;
    machine->spend(vantor::BIOS_CALL_COST);
    // The wait ends early for an interrupt or a key; the delay still lasts its full time.
    while (machine->now() < end) machine->idle_until(end);
}
