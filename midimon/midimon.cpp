// midimon: prints every MIDI message that arrives at the card's MIDI IN as a line of text and
// echoes every byte straight back out of MIDI OUT, until a key is pressed.
//
// The byte's road: the card interrupts, mpudrv's handler stores the byte in its ring and hands
// it to echo_byte (so the echo keeps pace whatever the display does), and the main loop takes
// it from the ring and shows what the decoder makes of it.
#include <cstdint>

#include "address.h"
#include "api/console.h"
#include "api/program.h"
#include "decoder.h"
#include "monitor.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"

namespace {

constexpr int EXIT_USAGE = 2;

MidiDecoder decoder;

// From inside the interrupt handler, for every byte the card receives.
void echo_byte(std::uint16_t byte) { (void)mpu_put(static_cast<std::uint8_t>(byte)); }

// A key is thrown away whole: an extended key comes as 0 and then its scan code, and a
// scan code left behind would end the monitor as soon as it starts.
void discard_key() {
    const int key = con_getch();
    if (key == 0) (void)con_getch();
}

// A failed request (-1) shows as ffff, as the 16-bit value it is.
unsigned shown_answer(int answer) { return static_cast<unsigned>(answer) & 0xFFFF; }

void monitor() {
    while (!con_kbhit()) (void)monitor_step(decoder);
}

}  // namespace

int dos_main(int argc, char* argv[]) {
    std::uint16_t port = MPU_DEFAULT_BASE;
    if (argc > 1 && !parse_port_address(argv[argc - 1], &port)) {
        con_printf("usage: midimon [address]   (the card's port in hexadecimal, 330 when none is "
                   "given)\n");
        return EXIT_USAGE;
    }

    const int irq = mpu_init(port);
    if (irq == -1) {
        con_printf("\nThe MPU-401 failed to initialize!\n");
        con_printf("\nPlease turn off your computer to reset the MPU.\n\n");
        return 1;
    }
    if (irq == 0) {
        con_printf("\nThe MPU-401 was found but no interrupts were detected.\n");
        mpu_exit();
        return 1;
    }
    if (irq >= 2 && irq <= 7) con_printf("\nThe MPU-401 is on interrupt %d\n", irq);

    const int revision = mpu_cmd(MPU_CMD_REQUEST_REVISION);
    const int version = mpu_cmd(MPU_CMD_REQUEST_VERSION);
    con_printf("\nMPU-401 version is %x, revision %x.\n\n", shown_answer(version),
               shown_answer(revision));

    con_printf("\nHit any key to view MIDI IN . . .");
    discard_key();
    con_printf("\n\n");

    mpu_set_callback(echo_byte);
    (void)mpu_cmd(MPU_CMD_UART_MODE);
    monitor();
    discard_key();
    mpu_exit();
    return 0;
}
