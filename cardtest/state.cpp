// The state the steps of the diagnostics share.
#include "cardtest.h"
#include "mpudrv/mpu_regs.h"

std::uint16_t cardAddress = 0;
int cardIrq = 0;
std::uint16_t libraryPort = MPU_DEFAULT_BASE;  // where the library points before its first mpu_init
bool testFailed = false;
