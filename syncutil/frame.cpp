#include "frame.h"

#include <cstdio>

#include "api/dos.h"
#include "api/pc.h"
#include "api/program.h"
#include "disk_error.h"
#include "kits/window_kit.h"
#include "sync_link.h"

namespace {

constexpr std::uint8_t CTRL_BREAK_VECTOR = 0x1B;  // the BIOS's, on Ctrl-Break
constexpr std::uint8_t CTRL_C_VECTOR = 0x23;      // DOS's, on Ctrl-C

WkSavedScreen startScreen;  // the whole screen before the program's first window
isr_t oldCtrlBreak = nullptr;
isr_t oldCtrlC = nullptr;
dos_critical_handler oldCriticalHandler = nullptr;
bool handlerTaken = false;
bool ended = false;

// The steps every end shares; runs once, whichever way the program ends.
void give_back() {
    if (ended) return;
    ended = true;
    close_midi_link();
    wk_restore_screen(&startScreen);
    wk_cursor_show();
    if (startScreen.valid) bios_set_cursor(startScreen.cursorRow, startScreen.cursorColumn);
}

// Ctrl-C and Ctrl-Break must not end the program with the map unsaved: with handlers of our
// own they come as keys, and the Ctrl-C key asks the quit question (hot_keys.h).
void ignore_break() {}

void put_back_handler() {
    if (!handlerTaken) return;
    handlerTaken = false;
    dos_set_critical_handler(oldCriticalHandler);
    dos_set_vector(CTRL_BREAK_VECTOR, oldCtrlBreak);
    dos_set_vector(CTRL_C_VECTOR, oldCtrlC);
}

// The exit chain's routine, for ends that do not pass through fatal_exit.
void on_exit_chain() {
    give_back();
    put_back_handler();
}

}  // namespace

void take_over_machine() {
    remember_dos_version();
    oldCriticalHandler = dos_get_critical_handler();
    dos_set_critical_handler(disk_error_handler);
    oldCtrlBreak = dos_get_vector(CTRL_BREAK_VECTOR);
    oldCtrlC = dos_get_vector(CTRL_C_VECTOR);
    dos_set_vector(CTRL_BREAK_VECTOR, ignore_break);
    dos_set_vector(CTRL_C_VECTOR, ignore_break);
    handlerTaken = true;
    dos_atexit(on_exit_chain);
}

bool keep_start_screen() { return wk_save_screen(&startScreen); }

void fatal_exit(const char* text) {
    give_back();
    if (text != nullptr) {
        std::fprintf(stderr, "\nFATAL - %s\n", text);
        std::fflush(stderr);
    }
    put_back_handler();
    dos_exit(0);
}
