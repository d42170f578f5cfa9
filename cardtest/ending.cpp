// The two ways the diagnostics end. Every orderly end leaves the card reset and the
// library's interrupt handler removed, except where nothing was hooked.
#include "api/program.h"
#include "cardtest.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"

void quick_end() { dos_exit(0); }

void cleanup_end() {
    // UART mode stops whatever the card was playing, recording or clicking, so that what it
    // still holds can be emptied before the reset.
    mpu_cmd(MPU_CMD_UART_MODE);
    drain_card();
    mpu_cmd(MPU_CMD_RESET);
    mpu_exit();
    dos_exit(0);
}
