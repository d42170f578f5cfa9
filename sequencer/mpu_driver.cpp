#include "mpu_driver.h"

#include <cstdio>

#include "api/pc.h"
#include "api/program.h"
#include "card_dispatch.h"
#include "card_link.h"
#include "kits/text_screen.h"
#include "main_screen.h"
#include "song.h"

namespace {

constexpr std::uint16_t PIC_MASK_PORT = 0x21;
constexpr std::uint16_t PIC_COMMAND_PORT = 0x20;
constexpr std::uint8_t NON_SPECIFIC_EOI = 0x20;
// A working card answers within microseconds; a million status reads are about a second of
// bus time. No card at the port (its status reads 0xFF) or one that never acknowledges ends
// the program rather than hanging it.
constexpr long CARD_WAIT_READS = 1'000'000;

const char MPU_BASE_LABEL[] = "MPU_Base_Address=";
const char MPU_IRQ_LABEL[] = "MPU_IRQ_Number=";

struct CardAccess {
    std::uint16_t dataPort = MPU_BASE_ADDRESS;
    std::uint16_t statusPort = MPU_BASE_ADDRESS + 1;
    std::uint8_t irqVector = MPU_IRQ_NUMBER + 8;
    std::uint8_t irqMaskBit = 1 << MPU_IRQ_NUMBER;
    std::uint8_t unmaskValue = 0xFF - (1 << MPU_IRQ_NUMBER);
    isr_t oldVector = nullptr;
    bool installed = false;
    bool maskedBefore = false;  // the line's mask bit as found at installation
    bool missing = false;
};
CardAccess card;

[[noreturn]] void give_up() {
    card.missing = true;
    std::fprintf(stderr, "sequencer: no MPU-401 card answers at %s%Xh, %s%d\n", MPU_BASE_LABEL,
                 MPU_BASE_ADDRESS, MPU_IRQ_LABEL, MPU_IRQ_NUMBER);
    dos_exit(1);
}

void wait_status_clear(std::uint8_t bit) {
    for (long n = 0; n < CARD_WAIT_READS; ++n)
        if ((inp(card.statusPort) & bit) == 0) return;
    give_up();
}

void mask_line() { outp(PIC_MASK_PORT, inp(PIC_MASK_PORT) | card.irqMaskBit); }

void unmask_line() { outp(PIC_MASK_PORT, inp(PIC_MASK_PORT) & card.unmaskValue); }

// Notices about bytes that fit no rule go on the status line, one at a time, and leave with
// it: written at the cursor they would stay over the track table, and a damaged stream would
// fill the screen with them.
void write_notice(const char* text) {
    if (text[0] == '\a' && text[1] == '\0') {
        scr_bell();
        return;
    }
    clear_status_line();
    show_status(text);
}

}  // namespace

bool card_missing() { return card.missing; }

void set_card_access() {
    card.dataPort = MPU_BASE_ADDRESS;
    card.statusPort = MPU_BASE_ADDRESS + 1;
    card.irqVector = static_cast<std::uint8_t>(MPU_IRQ_NUMBER + 8);
    card.irqMaskBit = static_cast<std::uint8_t>(1 << MPU_IRQ_NUMBER);
    card.unmaskValue = static_cast<std::uint8_t>(0xFF - card.irqMaskBit);
    cardLink.sendData = send_data;
    cardLink.readData = read_data;
    cardLink.writeAtCursor = write_notice;
}

void send_data(std::uint8_t byte) {
    wait_status_clear(STATUS_CANNOT_TAKE);
    outp(card.dataPort, byte);
}

std::uint8_t read_data() {
    wait_status_clear(STATUS_NOTHING_TO_READ);
    return inp(card.dataPort);
}

void send_command(std::uint8_t command) {
    wait_status_clear(STATUS_CANNOT_TAKE);
    // Masked for the whole wait, so the handler cannot take the acknowledge away.
    mask_line();
    outp(card.statusPort, command);
    for (long n = 0; n < CARD_WAIT_READS; ++n) {
        const std::uint8_t b = read_data();
        if (b == MPU_ACK) {
            unmask_line();
            return;
        }
        // Record data and track requests that came first are served as the handler would.
        process_card_byte(b);
    }
    give_up();
}

void card_interrupt() {
    mask_line();
    while ((inp(card.statusPort) & STATUS_NOTHING_TO_READ) == 0) process_card_byte(read_data());
    unmask_line();
    outp(PIC_COMMAND_PORT, NON_SPECIFIC_EOI);
}

void install_handler() {
    card.oldVector = dos_get_vector(card.irqVector);
    card.maskedBefore = (inp(PIC_MASK_PORT) & card.irqMaskBit) != 0;
    dos_set_vector(card.irqVector, card_interrupt);
    card.installed = true;
    unmask_line();
}

void remove_handler() {
    if (!card.installed) return;
    mask_line();
    dos_set_vector(card.irqVector, card.oldVector);
    card.installed = false;
    // On an AT line 2 cascades the second controller: leave its mask bit as it was found.
    if (!card.maskedBefore) unmask_line();
}

void send_tempo() {
    send_command(CMD_TEMPO);
    send_data(song.tempo);
}

void send_signature() {
    send_command(CMD_CLOCKS_PER_BEAT);
    send_data(static_cast<std::uint8_t>(96 / song.beatUnit));
    send_command(CMD_BEATS_PER_MEASURE);
    send_data(song.beatsPerMeasure);
}

void apply_card_settings() {
    send_command(CMD_RESET);
    send_tempo();
    send_signature();
    if (song.thruOn == 0) send_command(CMD_THRU_OFF);
    if (song.bendersOn == 1) send_command(CMD_BENDER_ON);
    if (song.midiSync == 1) send_command(CMD_MIDI_CLOCK);
    if (song.realTimeOn == 0) send_command(CMD_NO_REAL_TIME);
    send_command(CMD_NO_ALL_NOTES_OFF);
}

void card_wait_step() { cpu_halt(); }
