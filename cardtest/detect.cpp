// Finding the cards: the interrupt lines already in use, the search of the usual addresses,
// and the probe that tells the makers apart.
#include <cstdint>

#include "api/console.h"
#include "api/pc.h"
#include "card_kinds.h"
#include "cardtest.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"

namespace {
constexpr std::uint16_t MASTER_MASK_PORT = 0x21;
constexpr std::uint16_t SLAVE_MASK_PORT = 0xA1;

// The addresses MPU-401-compatible cards are jumpered to, searched in this order.
constexpr std::uint16_t CANDIDATES[] = {0x200, 0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x270,
                                        0x300, 0x310, 0x320, 0x330, 0x340, 0x350, 0x360, 0x370};
// A card's status port reads like this when it is idle (ready, nothing waiting) or when it
// has a byte waiting; the unused bits read back as ones. An empty bus reads 0xFF.
constexpr std::uint8_t STATUS_IDLE = 0xBF;
constexpr std::uint8_t STATUS_BYTE_WAITING = 0x3F;

void report_found(CardKind kind, std::uint16_t base, int irq) {
    const char* name = card_name(kind);
    if (irq != 0) {
        con_printf("\nFound! -- %s at address %X, interrupt %d.\n", name, base, irq);
        return;
    }
    con_printf("\nFound! -- %s at address %X.  No interrupt detected!", name, base);
    if (kind == CardKind::roland) {
        con_puts("\nPlease check the switch settings on your interface card.");
    } else if (kind == CardKind::vantor) {
        con_puts("\n");
        con_puts(
            "\nPlease check the switch settings on your interface card and run the diagnostics\n");
        con_puts("again.\n\n\n\nExiting diagnostics");
        cleanup_end();
    }
}

bool looks_like_card(std::uint16_t base) {
    std::uint16_t status = base + MPU_STATUS_OFFSET;
    // The second read catches a card that had a byte waiting on the first.
    return read_port(status) == STATUS_IDLE || read_port(status) == STATUS_BYTE_WAITING;
}
}  // namespace

void print_irq_report() {
    IrqFields fields = irq_report_fields(read_port(MASTER_MASK_PORT), read_port(SLAVE_MASK_PORT),
                                         has_second_pic());
    con_printf("Interrupts currently in use:  %s    %s    %s    %s    %s    %s\n\n\n\n", fields[0],
               fields[1], fields[2], fields[3], fields[4], fields[5]);
}

bool probe(std::uint16_t base) {
    int irq = mpu_init(base);
    if (irq != -2) libraryPort = base;  // the library keeps the address even without an answer
    if (irq < 0) return false;
    // Whatever the reset left behind must not be taken for the version answer.
    read_port(base + MPU_DATA_OFFSET);
    read_port(base + MPU_DATA_OFFSET);

    int version = mpu_cmd(MPU_CMD_REQUEST_VERSION);
    int revision = 0;
    if (version >= 0 && needs_revision(version)) revision = mpu_cmd(MPU_CMD_REQUEST_REVISION);
    if (version < 0 || revision < 0) {
        mpu_exit();
        return false;
    }
    CardKind kind = identify_card(version, revision);
    if (kind != CardKind::unknown) report_found(kind, base, irq);
    mpu_exit();
    if (kind == CardKind::vantor && irq != 0) {
        cardAddress = base;
        cardIrq = irq;
        return true;
    }
    return false;
}

bool take_card() {
    const int irq = mpu_init(cardAddress);
    libraryPort = cardAddress;
    return irq == cardIrq;
}

void search_cards() {
    for (std::uint16_t base : CANDIDATES) {
        if (looks_like_card(base)) probe(base);
    }
}
