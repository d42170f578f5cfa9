// The console of the teletype programs on standard output and the BIOS keyboard.
#include "api/console.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/pc.h"
#include "machine/machine.h"
#include "screen/console_stream.h"
#include "screen/console_text.h"

namespace {

// The scan code an extended key still owes: getch gives 0 first, then this.
int owedScanCode = -1;

// Without a current machine there is no clock to charge, and the call does nothing.
void spend(vantor::Nanos cost) {
    if (auto* machine = vantor::Machine::current()) machine->spend(cost);
}

// The cost goes by the characters of the program's text, counted before the conversion for the
// output, whose length may differ.
void write_cp437(std::string_view cp437) {
    spend(static_cast<vantor::Nanos>(cp437.size()) * vantor::CONSOLE_CHAR_COST);
    vantor::console_write(vantor::console_text(cp437));
}

}  // namespace

int con_vprintf(const char* format, va_list args) {
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs a copy taken before it. The copy is
    // ended on both ways out; args itself is left for the caller to end.
    va_copy(again, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    // length leaves out the closing zero: 511 characters still fit into small, 512 take the second
    // pass.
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
    vantor::console_write(vantor::console_clear_text(vantor::stdout_is_terminal()));
}

bool con_kbhit() {
    // The second half of an extended key counts as a waiting key, so a program that asks before
    // each con_getch also gets the scan code.
    if (owedScanCode >= 0) {
        spend(vantor::BIOS_CALL_COST);
        return true;
    }
    return bios_key_ready();
}

// An extended key takes two calls. F2 is the word 0x3C00: the first call returns 0 and keeps 0x3C,
// the second returns 0x3C without reading the keyboard.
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
    // Noted before con_getch clears it: a scan code must not be echoed, or the 0x3C of F2 would
    // appear as "<".
    const bool owed = owedScanCode >= 0;
    const int character = con_getch();
    if (!owed && character != 0) con_putc(character);
    return character;
}

void con_delay_ms(unsigned milliseconds) {
    auto* machine = vantor::Machine::current();
    // Without a machine the delay passes in real time.
    if (machine == nullptr) {
        usleep(static_cast<useconds_t>(milliseconds) * 1000);
        return;
    }
    // The end is fixed before the call's own cost is spent, so that cost is part of the delay and
    // not added to it.
    const vantor::Nanos end =
        machine->now() + static_cast<vantor::Nanos>(milliseconds) * vantor::NS_PER_MS;
    machine->spend(vantor::BIOS_CALL_COST);
    // The wait ends early for an interrupt or a key; the delay still lasts its full time.
    while (machine->now() < end) machine->idle_until(end);
}
