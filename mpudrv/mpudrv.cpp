// The UART-mode driver: private state, the receive ring, the IRQ search and the handler.
// The handler runs on the program's thread whenever a platform call delivers the card's
// interrupt, so the ring is a single-producer, single-consumer queue without a lock: the
// handler (and mpu_cmd, with interrupts disabled) owns the write index, mpu_get the read index.
#include "mpudrv/mpudrv.h"

#include <atomic>

#include "api/pc.h"
#include "mpudrv/mpu_regs.h"

namespace {

// Every wait on the card is this many status reads, never a clock: at a microsecond a bus
// cycle it is about 65 ms, long enough for any card that is there at all.
constexpr unsigned WAIT_READS = 65535;

// The 8259s.
constexpr std::uint16_t PIC_MASTER_COMMAND = 0x20;
constexpr std::uint16_t PIC_MASTER_MASK = 0x21;
constexpr std::uint16_t PIC_SLAVE_COMMAND = 0xA0;
constexpr std::uint16_t PIC_SLAVE_MASK = 0xA1;
constexpr std::uint8_t PIC_NONSPECIFIC_EOI = 0x20;
constexpr std::uint8_t PIC_READ_REQUESTS = 0x0A;  // OCW3: next command-port read is the IRR
constexpr std::uint8_t PIC_SPECIFIC_EOI = 0x60;   // + level
constexpr std::uint8_t PIC_CASCADE_BIT = 0x04;    // the slave drives the master's line 2
// Vectors above this belong to the slave controller (0x70-0x77 on an AT).
constexpr std::uint8_t LAST_MASTER_VECTOR = 0x6F;

// INT 15h C0h: the configuration table's model byte and feature byte 1.
constexpr int CONFIG_MODEL = 2;
constexpr int CONFIG_FEATURE1 = 5;
constexpr int CONFIG_TABLE_SIZE = 10;
constexpr std::uint8_t MODEL_PC = 0xFE;      // XT-class machines report one 8259 ...
constexpr std::uint8_t MODEL_PC_XT2 = 0xFB;  // ... whatever their feature byte says
constexpr std::uint8_t FEATURE1_SECOND_PIC = 0x40;

constexpr unsigned RING_MASK = MPU_RING_BYTES - 1;

// ---- library state (static; the values are those before the first mpu_init) ----
std::uint16_t dataPort = MPU_DEFAULT_BASE + MPU_DATA_OFFSET;
std::uint16_t statusPort = MPU_DEFAULT_BASE + MPU_STATUS_OFFSET;
std::uint8_t vector = 0x0A;
std::uint8_t irqMaskBit = 0x04;
std::uint8_t savedMask = 0;
std::uint16_t eoiPair = PIC_SPECIFIC_EOI + 2;  // low byte to the master, high byte to the slave
bool installed = false;
isr_t previousHandler = nullptr;
mpu_callback callback = mpu_null_callback;

// One 16-bit word each, as the handler and the main line each write only their own.
std::atomic<std::uint16_t> readIndex{0};
std::atomic<std::uint16_t> writeIndex{0};
std::uint8_t mpu_ring[MPU_RING_BYTES];

// One row of the IRQ table: what a pending request bit of the master means.
struct IrqRoute {
    std::uint8_t vector;
    std::uint8_t maskBit;
    std::uint16_t eoiPair;
};

bool status_clears(std::uint8_t bit) {
    std::uint8_t status = 0;
    (void)inp_wait(statusPort, bit, 0, WAIT_READS, &status);
    return (status & bit) == 0;
}

// The ring and then the callback: a byte that finds the ring full is lost from the ring only.
void mpu_store(std::uint8_t byte) {
    const std::uint16_t write = writeIndex.load(std::memory_order_relaxed);
    const auto next = static_cast<std::uint16_t>((write + 1) & RING_MASK);
    if (next != readIndex.load(std::memory_order_acquire)) {
        mpu_ring[write] = byte;
        writeIndex.store(next, std::memory_order_release);
    }
    callback(byte);
}

void send_eoi() {
    outp(PIC_MASTER_COMMAND, static_cast<std::uint8_t>(eoiPair & 0xFF));
    if ((eoiPair >> 8) != 0) outp(PIC_SLAVE_COMMAND, static_cast<std::uint8_t>(eoiPair >> 8));
}

void mpu_isr() {
    if (inp(statusPort) & MPU_STATUS_NOTHING_WAITING) {
        // Another device on a shared line: its own handler answers and ends the interrupt.
#if MPUDRV_EXTRA_IRQS
        mpu_extra_irqs = static_cast<std::uint16_t>(mpu_extra_irqs + 1);
#endif
        if (previousHandler != nullptr) {
            cpu_chain(previousHandler);
        } else {
            // Nothing to pass it to; end it here so the line is not blocked for good.
            send_eoi();
        }
        return;
    }
    // One byte per interrupt: the card raises its line again for the next one. Interrupts
    // are on so a higher-priority device (the timer) is not held up by the callback; our
    // own level stays in service until the end-of-interrupt.
    cpu_sti();
    mpu_store(inp(dataPort));
    cpu_cli();
    send_eoi();
}

bool has_slave_pic() {
    std::uint8_t table[CONFIG_TABLE_SIZE] = {};
    if (!bios_system_config(table, CONFIG_TABLE_SIZE)) return false;
    if (table[CONFIG_MODEL] == MODEL_PC || table[CONFIG_MODEL] == MODEL_PC_XT2) return false;
    return (table[CONFIG_FEATURE1] & FEATURE1_SECOND_PIC) != 0;
}

void mpu_hook() {
    previousHandler = dos_get_vector(vector);
    dos_set_vector(vector, mpu_isr);
    const bool wasEnabled = cpu_interrupts_enabled();
    cpu_cli();
    if (vector <= LAST_MASTER_VECTOR) {
        savedMask = inp(PIC_MASTER_MASK);
        outp(PIC_MASTER_MASK, static_cast<std::uint8_t>(savedMask & ~irqMaskBit));
    } else {
        savedMask = inp(PIC_SLAVE_MASK);
        outp(PIC_SLAVE_MASK, static_cast<std::uint8_t>(savedMask & ~irqMaskBit));
        outp(PIC_MASTER_MASK, static_cast<std::uint8_t>(inp(PIC_MASTER_MASK) & ~PIC_CASCADE_BIT));
    }
    cpu_restore(wasEnabled);
}

// The saved byte goes back whole; the master's cascade bit stays open on an AT, where the
// BIOS's own IRQ 8-15 devices rely on it.
void mpu_unhook() {
    const bool wasEnabled = cpu_interrupts_enabled();
    cpu_cli();
    outp(vector <= LAST_MASTER_VECTOR ? PIC_MASTER_MASK : PIC_SLAVE_MASK, savedMask);
    cpu_restore(wasEnabled);
    dos_set_vector(vector, previousHandler);
}

std::uint8_t master_requests() {
    outp(PIC_MASTER_COMMAND, PIC_READ_REQUESTS);
    return inp(PIC_MASTER_COMMAND);
}

// Resets the card directly (not through mpu_cmd) with interrupts disabled, so that its
// acknowledgement holds the interrupt line active where the master's request register can
// be read. Returns the request lines that belong to the card, or -1 when the acknowledgement
// never came. A line counts only when it was quiet before the reset, is raised while the
// card has its byte waiting, and drops when that byte is read: another device that holds or
// pulses a line of its own (a sound card sharing the bus) never passes all three.
int card_requests_during_reset() {
    const bool wasEnabled = cpu_interrupts_enabled();
    cpu_cli();
    outp(PIC_MASTER_COMMAND, PIC_NONSPECIFIC_EOI);
    const std::uint8_t before = master_requests();
    outp(statusPort, MPU_CMD_RESET);
    if (!status_clears(MPU_STATUS_NOTHING_WAITING)) {
        cpu_restore(wasEnabled);
        return -1;
    }
    const std::uint8_t withByte = master_requests();
    (void)inp(dataPort);  // the acknowledgement; its value does not matter here
    const std::uint8_t afterRead = master_requests();
    outp(PIC_MASTER_COMMAND, PIC_NONSPECIFIC_EOI);
    cpu_restore(wasEnabled);
    return withByte & static_cast<std::uint8_t>(~before) & static_cast<std::uint8_t>(~afterRead);
}

}  // namespace

#if MPUDRV_EXTRA_IRQS
volatile std::uint16_t mpu_extra_irqs = 0;
#endif

void mpu_null_callback(std::uint16_t) {}

int mpu_cmd(std::uint8_t command) {
    const bool wasEnabled = cpu_interrupts_enabled();
    if (!status_clears(MPU_STATUS_CANNOT_TAKE)) return -1;
    // Off from the command write to the end, so the handler never takes the acknowledgement
    // or the answer byte.
    cpu_cli();
    outp(statusPort, command);
    int result = 0;
    for (;;) {
        if (!status_clears(MPU_STATUS_NOTHING_WAITING)) {
            result = -1;
            break;
        }
        const std::uint8_t byte = inp(dataPort);
        if (byte == MPU_ACK) break;
        mpu_store(byte);  // data that was queued ahead of the acknowledgement
    }
    if (result == 0 && command >= MPU_REQUEST_FIRST && command <= MPU_REQUEST_LAST) {
        result = status_clears(MPU_STATUS_NOTHING_WAITING) ? inp(dataPort) : -1;
    }
    // Back to the caller's state directly: a caller that had interrupts off must not be
    // interrupted here.
    cpu_restore(wasEnabled);
    return result;
}

int mpu_put(std::uint8_t data) {
    const bool wasEnabled = cpu_interrupts_enabled();
    if (!status_clears(MPU_STATUS_CANNOT_TAKE)) return -1;
    cpu_cli();
    outp(dataPort, data);
    cpu_restore(wasEnabled);
    return 0;
}

int mpu_get() {
    const std::uint16_t read = readIndex.load(std::memory_order_relaxed);
    if (read == writeIndex.load(std::memory_order_acquire)) return -1;
    const std::uint8_t byte = mpu_ring[read];
    readIndex.store(static_cast<std::uint16_t>((read + 1) & RING_MASK), std::memory_order_release);
    return byte;
}

void mpu_set_callback(mpu_callback newCallback) {
    const bool wasEnabled = cpu_interrupts_enabled();
    cpu_cli();
    callback = newCallback != nullptr ? newCallback : mpu_null_callback;
    cpu_restore(wasEnabled);
}

int mpu_init(std::uint16_t basePort) {
    if (installed) return -2;
    dataPort = static_cast<std::uint16_t>(basePort + MPU_DATA_OFFSET);
    statusPort = static_cast<std::uint16_t>(basePort + MPU_STATUS_OFFSET);

    // A card left in UART mode drops out of it on the first reset without acknowledging.
    if (mpu_cmd(MPU_CMD_RESET) != 0 && mpu_cmd(MPU_CMD_RESET) != 0) return -1;

    // Throw away whatever the card still has queued, until it has been quiet for a full wait.
    for (;;) {
        std::uint8_t status = 0;
        (void)inp_wait(statusPort, MPU_STATUS_NOTHING_WAITING, 0, WAIT_READS, &status);
        if (status & MPU_STATUS_NOTHING_WAITING) break;  // a full wait of quiet reads
        (void)inp(dataPort);
    }
    // The card has just acknowledged a reset, so it is there; one more full wait is plenty
    // for it to take a byte, and a card that never does counts as no answer.
    if (!status_clears(MPU_STATUS_CANNOT_TAKE)) return -1;

    const int requests = card_requests_during_reset();
    if (requests < 0) return -1;

    // IRQ 0 and 1 (timer, keyboard) are always busy and never the card's; the slave's own
    // requests are not read, since an AT's IRQ 9 shows on the master as line 2.
    static constexpr IrqRoute MASTER_ROUTES[8] = {
        {},
        {},
        {0x0A, 0x04, PIC_SPECIFIC_EOI + 2},
        {0x0B, 0x08, PIC_SPECIFIC_EOI + 3},
        {0x0C, 0x10, PIC_SPECIFIC_EOI + 4},
        {0x0D, 0x20, PIC_SPECIFIC_EOI + 5},
        {0x0E, 0x40, PIC_SPECIFIC_EOI + 6},
        {0x0F, 0x80, PIC_SPECIFIC_EOI + 7},
    };
    // IRQ 9 on the slave's level 1: its vector, its mask bit on the slave, and both
    // end-of-interrupts (the slave's level 1, then the master's cascade level 2).
    static constexpr IrqRoute SLAVE_IRQ9_ROUTE = {
        0x71, 0x02, ((PIC_SPECIFIC_EOI + 1) << 8) | (PIC_SPECIFIC_EOI + 2)};

    int irq = 0;
    for (int bit = 2; bit <= 7; ++bit) {
        if (requests & (1 << bit)) {
            irq = bit;
            break;
        }
    }
    if (irq == 0) return 0;

    const IrqRoute& route = (irq == 2 && has_slave_pic()) ? SLAVE_IRQ9_ROUTE : MASTER_ROUTES[irq];
    vector = route.vector;
    irqMaskBit = route.maskBit;
    eoiPair = route.eoiPair;
    mpu_hook();
#if MPUDRV_EXTRA_IRQS
    mpu_extra_irqs = 0;
#endif
    installed = true;
    return irq;
}

void mpu_exit() {
    if (!installed) return;
    mpu_set_callback(mpu_null_callback);
    // The results do not matter: the first reset may go unanswered in UART mode, the second
    // one is what makes sure the card is back in its power-on state.
    (void)mpu_cmd(MPU_CMD_RESET);
    (void)mpu_cmd(MPU_CMD_RESET);
    mpu_unhook();
    installed = false;
}
