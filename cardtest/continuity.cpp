// MIDI OUT to MIDI IN continuity: every byte value 0x01-0xFF goes out in UART mode and must
// come back unchanged through the user's cable.
#include <cstdint>

#include "api/console.h"
#include "cardtest.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"

namespace {
// Empty ring reads before a value counts as lost. Each read is followed by a key poll, so
// this is long enough for a byte to travel out and back on the wire (two byte times).
constexpr int EMPTY_TRIES = 257;

// The byte that came back, 0 when none did; -1 when a key ended the test meanwhile.
int receive_echo() {
    for (int empty = 0;;) {
        int byte = mpu_get();
        if (byte >= 0) return byte;
        if (key_ready()) {
            read_key();
            return -1;
        }
        if (++empty >= EMPTY_TRIES) return 0;
    }
}
}  // namespace

void test_continuity() {
    new_screen();
    con_puts("Now ready to test VANTOR MIDI IN and MIDI OUT continuity.  Please connect a\n");
    con_puts("MIDI cable directly from the MIDI OUT jack to the MIDI IN jack of the VANTOR.\n\n");
    con_puts("    Like this:\n");
    print_loop_cable_diagram();
    prompt("Press any key to continue, ESC to abort.");
    erase_prompt_line();

    mpu_cmd(MPU_CMD_UART_MODE);
    drain_card();
    // A key may end the test early, but it passes only on what was checked: at least one
    // value sent, and every value sent back again. The value still awaited when the key came
    // is not back.
    bool continuityFailed = false;
    int valuesBack = 0;
    for (int value = 0x01; value <= 0xFF; ++value) {
        mpu_put(static_cast<std::uint8_t>(value));
        int received = receive_echo();
        if (received < 0) {
            continuityFailed = true;
            break;
        }
        con_printf("Sending %2X, receiving %2X \r", value, received);
        if (received != value)
            continuityFailed = true;
        else
            ++valuesBack;
        if (key_ready()) {
            read_key();
            break;
        }
    }
    if (valuesBack == 0) continuityFailed = true;
    if (continuityFailed) testFailed = true;
    mpu_cmd(MPU_CMD_RESET);

    if (continuityFailed)
        con_puts("\n\nContinuity failed!  Please check your connections and run the diagnostics "
                 "again.\n");
    else
        con_puts("\n\nContinuity OK!\n");
    prompt("\n\nPress any key to continue, ESC to abort.");
}
