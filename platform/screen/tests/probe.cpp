// A small program of the suite's kind for testing the platform itself: it hooks an
// interrupt (chained to the previous handler), shows each key it reads in text video memory,
// waits with the console's delay, and ends on Esc. "poll" as its argument makes it loop on
// "is a key waiting?" instead of blocking in the BIOS read; "tty" makes it a teletype program
// that reads keys and prints through the console instead (and, on a key, writes through DOS
// handles or runs the shell between console lines). F2 runs the command interpreter named by
// COMSPEC with the terminal handed over; "abort" ends the program by abort() once it is ready,
// as a crash would.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/console.h"
#include "api/dos.h"
#include "api/pc.h"
#include "api/program.h"

namespace {

constexpr std::uint8_t PROBE_VECTOR = 0x0B;  // IRQ 3 on the master 8259
constexpr std::uint8_t IRQ3_MASK_BIT = 0x08;
constexpr std::uint8_t ESC_CHAR = 0x1B;
constexpr std::uint16_t SHELL_KEY = 0x3C00;  // F2
constexpr int HISTORY_KEYS = 8;
constexpr unsigned START_DELAY_MS = 100;
constexpr unsigned KEY_DELAY_MS = 5;

constexpr std::uint8_t TITLE_ATTR = 0x1F;
constexpr std::uint8_t TEXT_ATTR = 0x07;
constexpr std::uint8_t FRAME_ATTR = 0x0E;
constexpr std::uint8_t BLINK_ATTR = 0x8C;

std::uint16_t* screen = nullptr;
isr_t previousHandler = nullptr;
std::uint8_t previousMask = 0;
volatile unsigned interruptCount = 0;
unsigned shownInterrupts = ~0u;
std::uint16_t history[HISTORY_KEYS] = {};
int historyLength = 0;
unsigned keyCount = 0;

void probe_interrupt() {
    interruptCount = interruptCount + 1;
    cpu_chain(previousHandler);  // the previous handler ends the interrupt
}

void put_text(int row, int column, const char* text, std::uint8_t attribute) {
    for (int i = 0; text[i] != '\0' && column + i < SCREEN_COLUMNS; ++i) {
        screen[row * SCREEN_COLUMNS + column + i] =
            static_cast<std::uint16_t>(attribute << 8 | static_cast<std::uint8_t>(text[i]));
    }
}

void clear_row(int row, std::uint8_t attribute) {
    for (int c = 0; c < SCREEN_COLUMNS; ++c)
        screen[row * SCREEN_COLUMNS + c] = static_cast<std::uint16_t>(attribute << 8 | ' ');
}

void draw_frame() {
    // A double-line box of code page 437 line characters around the key lines.
    const int top = 2;
    const int bottom = 8;
    const int left = 0;
    const int right = 59;
    for (int c = left + 1; c < right; ++c) {
        put_text(top, c, "\xCD", FRAME_ATTR);
        put_text(bottom, c, "\xCD", FRAME_ATTR);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put_text(r, left, "\xBA", FRAME_ATTR);
        put_text(r, right, "\xBA", FRAME_ATTR);
    }
    put_text(top, left, "\xC9", FRAME_ATTR);
    put_text(top, right, "\xBB", FRAME_ATTR);
    put_text(bottom, left, "\xC8", FRAME_ATTR);
    put_text(bottom, right, "\xBC", FRAME_ATTR);
}

void show_interrupts() {
    const unsigned count = interruptCount;
    if (count == shownInterrupts) return;
    shownInterrupts = count;
    char line[40];
    std::snprintf(line, sizeof line, "Interrupts: %-10u", count);
    put_text(6, 2, line, TEXT_ATTR);
}

void show_key(std::uint16_t key) {
    ++keyCount;
    if (historyLength == HISTORY_KEYS) {
        std::memmove(history, history + 1, sizeof history - sizeof history[0]);
        --historyLength;
    }
    history[historyLength++] = key;

    char line[64];
    const auto character = static_cast<std::uint8_t>(key & 0xFF);
    std::snprintf(line, sizeof line, "Key: %04X  char:    keys: %u", key, keyCount);
    put_text(3, 2, line, TEXT_ATTR);
    // The character itself, as the adapter draws it (extended keys have none).
    screen[3 * SCREEN_COLUMNS + 19] =
        static_cast<std::uint16_t>(TEXT_ATTR << 8 | (character ? character : ' '));

    char list[64] = "History:";
    for (int i = 0; i < historyLength; ++i) {
        char word[8];
        std::snprintf(word, sizeof word, " %04X", history[i]);
        std::strcat(list, word);
    }
    char padded[57];
    std::snprintf(padded, sizeof padded, "%-56s", list);  // inside the frame
    put_text(4, 2, padded, TEXT_ATTR);
    bios_set_cursor(3, 20);
}

void run_shell() {
    const char* comspec = dos_getenv("COMSPEC");
    char line[64];
    if (comspec == nullptr) {
        std::snprintf(line, sizeof line, "Shell: COMSPEC is not set");
    } else {
        int exitCode = -1;
        const int error = dos_exec(comspec, "", &exitCode);
        std::snprintf(line, sizeof line, "Shell: error %d, exit %d", error, exitCode);
    }
    put_text(7, 2, line, TEXT_ATTR);
}

void unhook() {
    outp(0x21, previousMask);
    dos_set_vector(PROBE_VECTOR, previousHandler);
}

void write_handle(int handle, const char* text) {
    unsigned done = 0;
    dos_write(handle, text, static_cast<unsigned>(std::strlen(text)), &done);
}

// The console side: keys read as getch gives them, 'e' reads one more with echo, 'k' waits and
// then says whether a key came meanwhile, 'w' writes through DOS handles 1 and 2 between lines
// of the console's, 's' runs the command interpreter named by COMSPEC between two.
int run_console() {
    con_clear_screen();
    con_printf("VANTOR probe console %c%c%c\n", 0xC9, 0xCD, 0xBB);
    con_puts("Press keys, Esc ends.\n");
    for (;;) {
        const int c = con_getch();
        if (c == ESC_CHAR) break;
        if (c == 0) {
            con_printf("extended %02X\n", con_getch());
        } else if (c == 'e') {
            con_puts("echo: ");
            const int echoed = con_getche();
            con_printf(" (%02X)\n", echoed);
        } else if (c == 'k') {
            con_delay_ms(100);
            con_printf("kbhit: %d\n", con_kbhit() ? 1 : 0);
        } else if (c == 'w') {
            con_puts("console, then handle 1: ");
            write_handle(1, "handle 1\n");
            con_puts("console, then handle 2: ");
            write_handle(2, "handle 2\n");
            con_puts("console after the handles\n");
        } else if (c == 's') {
            con_puts("console before the shell\n");
            const char* comspec = dos_getenv("COMSPEC");
            int exitCode = -1;
            const int error = comspec ? dos_exec(comspec, "", &exitCode) : DOS_FILE_NOT_FOUND;
            con_printf("console after the shell: error %d, exit %d\n", error, exitCode);
        } else {
            con_printf("key %02X\n", c);
        }
    }
    con_puts("bye\n");
    return 0;
}

}  // namespace

int dos_main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "tty") == 0) return run_console();
    const bool poll = argc > 1 && std::strcmp(argv[1], "poll") == 0;
    const bool crash = argc > 1 && std::strcmp(argv[1], "abort") == 0;
    // The adapter the BIOS reports, as the suite's screen kits choose it.
    screen = video_memory(bios_video_mode() == 7 ? 0xB000 : 0xB800);
    for (int r = 0; r < SCREEN_ROWS; ++r) clear_row(r, TEXT_ATTR);
    clear_row(0, TITLE_ATTR);
    put_text(0, 1,
             poll ? "VANTOR probe (poll): press keys, Esc ends"
                  : "VANTOR probe: press keys, Esc ends",
             TITLE_ATTR);
    put_text(1, 1, "starting", BLINK_ATTR);
    draw_frame();
    bios_set_cursor(3, 20);

    cpu_cli();
    previousHandler = dos_get_vector(PROBE_VECTOR);
    dos_set_vector(PROBE_VECTOR, probe_interrupt);
    previousMask = inp(0x21);
    outp(0x21, previousMask & static_cast<std::uint8_t>(~IRQ3_MASK_BIT));
    cpu_sti();

    con_delay_ms(START_DELAY_MS);
    put_text(1, 1, "ready   ", TEXT_ATTR);
    if (crash) {
        con_delay_ms(300);  // long enough to be seen drawn
        std::abort();
    }

    for (;;) {
        show_interrupts();
        if (poll) {
            while (!bios_key_ready()) show_interrupts();
        }
        const std::uint16_t key = bios_key_read();
        show_key(key);
        show_interrupts();
        if ((key & 0xFF) == ESC_CHAR) break;
        if (key == SHELL_KEY) run_shell();
        con_delay_ms(KEY_DELAY_MS);
    }

    put_text(1, 1, "ended   ", TEXT_ATTR);
    unhook();
    return 0;
}
