// The few card and controller reads the diagnostics make themselves, beside the library.
#include "api/pc.h"
#include "cardtest.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"

namespace {
// How many waiting bytes one drain takes straight from the card before it turns to the ring:
// enough for anything the card still holds after a mode change.
constexpr int DRAIN_READS = 256;
// BIOS system configuration table: model byte and feature byte 1.
constexpr int CONFIG_MODEL = 2;
constexpr int CONFIG_FEATURE1 = 5;
constexpr std::uint8_t FEATURE_SECOND_PIC = 0x40;
// Machines whose BIOS reports a model but that have a single 8259 (PC and XT).
constexpr std::uint8_t MODEL_XT = 0xFB;
constexpr std::uint8_t MODEL_PC = 0xFE;
}  // namespace

std::uint8_t read_port(std::uint16_t port) {
    bool wasEnabled = cpu_interrupts_enabled();
    cpu_cli();
    std::uint8_t value = inp(port);
    cpu_restore(wasEnabled);
    return value;
}

bool has_second_pic() {
    std::uint8_t table[16] = {};
    if (!bios_system_config(table, sizeof table)) return false;
    if (table[CONFIG_MODEL] == MODEL_XT || table[CONFIG_MODEL] == MODEL_PC) return false;
    return (table[CONFIG_FEATURE1] & FEATURE_SECOND_PIC) != 0;
}

void drain_card() {
    std::uint16_t status = libraryPort + MPU_STATUS_OFFSET;
    for (int i = 0; i < DRAIN_READS; ++i) {
        if ((read_port(status) & MPU_STATUS_NOTHING_WAITING) != 0) break;
        read_port(libraryPort + MPU_DATA_OFFSET);
    }
    while (mpu_get() != -1) {}
}
