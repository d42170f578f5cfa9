// The VANTOR's UART-mode timer: a System Exclusive message starts it, the card then delivers
// one 0xFF per tick, and another message stops it. Also the warning about interrupts on the
// card's line that another device raised meanwhile.
#include <cstdint>

#include "api/console.h"
#include "api/pc.h"
#include "cardtest.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"

namespace {
constexpr int TICKS_TO_COUNT = 1000;
constexpr int TIMER_TICK = 0xFF;
// ARVELIN's System Exclusive messages for the timer (same layout, on and off).
constexpr std::uint8_t TIMER_START[] = {0xF0, 0x7D, 0x00, 0x41, 0x56, 0x01, 0x7F, 0x3F, 0x00, 0xF7};
constexpr std::uint8_t TIMER_STOP[] = {0xF0, 0x7D, 0x00, 0x41, 0x56, 0x01, 0x00, 0x00, 0x00, 0xF7};

void send_message(const std::uint8_t (&message)[10]) {
    for (std::uint8_t byte : message) mpu_put(byte);
}

// Waits for the next tick; false when a key came first (the key is left waiting). Both come
// by interrupt (the card's bytes through the driver's handler into its ring), so with the ring
// empty the loop halts until the next one instead of spinning.
bool wait_for_tick() {
    for (;;) {
        if (key_ready()) return false;
        const int byte = mpu_get();
        if (byte == TIMER_TICK) return true;
        if (byte < 0) cpu_halt();
    }
}
}  // namespace

void test_uart_timer() {
    new_screen();
    con_puts("Now ready to test UART mode timer.\n");
    prompt("\n\n\n\nPress any key to continue, ESC to abort.");
    erase_prompt_line();
    con_puts("Press any key to abort timer test.\n\n");
    con_puts("Counting to 1000 . . .\n\n\n");

    mpu_cmd(MPU_CMD_UART_MODE);
    drain_card();
    mpu_extra_irqs = 0;
    send_message(TIMER_START);

    int tickCount = 0;
    while (tickCount < TICKS_TO_COUNT) {
        bool ticked = wait_for_tick();
        con_printf("Tick count %4d\r", tickCount + 1);
        if (!ticked || key_ready()) {
            read_key();
            break;
        }
        ++tickCount;
    }
    send_message(TIMER_STOP);
    mpu_cmd(MPU_CMD_RESET);

    if (tickCount < TICKS_TO_COUNT) {
        testFailed = true;
        con_puts("\n\nUART timer failed!\n");
    } else {
        con_puts("\n\nUART timer OK!\n");
    }
    prompt("\n\n\n\nPress any key to continue, ESC to abort.");
}

void warn_extra_interrupts() {
    unsigned extra = mpu_extra_irqs;
    if (extra == 0) return;
    new_screen();
    con_printf("WARNING -- The diagnostics detected %u extra interrupts.  Please select\n", extra);
    con_puts("           a different interrupt for your VANTOR to avoid any conflicts\n");
    con_puts("           with other interface cards in your system.\n\n\n");
    prompt("Press any key to continue, ESC to abort.\n\n");
}
