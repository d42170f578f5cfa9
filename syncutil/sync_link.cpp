// The link to the sync box; see sync_link.h.
#include "sync_link.h"

#include <cstdio>

#include "api/pc.h"
#include "dump_receiver.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"
#include "tempo_map.h"

const std::uint8_t SYSTEM_STOP[8] = {0xF0, 0x7E, 0x00, 0x04, 0x04, 0x00, 0xF7, MESSAGE_END};
const std::uint8_t DUMP_REQUEST[7] = {0xF0, 0x00, 0x00, 0x2F, 0x01, 0xF7, MESSAGE_END};

namespace {

constexpr std::uint8_t CMD_REQUEST_REVISION = 0xAD;
constexpr std::uint8_t CMD_REQUEST_VERSION = 0xAC;
constexpr std::uint8_t CMD_THRU = 0x88;
constexpr std::uint8_t CMD_UART_MODE = 0x3F;
constexpr std::uint8_t CMD_RESET = 0xFF;

LinkUi ui;

// The byte layer's look-ahead: a byte taken out of the ring but not yet consumed.
std::uint16_t heldByte = 0;
bool byteHeld = false;

// mpu_init has stored a port pair, so the reset at the end reaches the card.
bool portKnown = false;

// The reply is collected here, never in the image, until it has ended.
DumpReceiver receiver;

void status(const char* text) {
    if (ui.showStatus != nullptr) ui.showStatus(text);
}
void close_status() {
    if (ui.closeStatus != nullptr) ui.closeStatus();
}
void error_box(const char* text) {
    if (ui.showError != nullptr) ui.showError(text);
}
void redraw_all() {
    if (ui.redrawAll != nullptr) ui.redrawAll();
}
void fatal(const char* text) {
    if (ui.fatalExit != nullptr) ui.fatalExit(text);
}

// Sends stored bytes up to their MESSAGE_END (not sent), and never past `limit`, so that an
// image whose mark went missing cannot send the rest of the map along.
void send_stored(const std::uint8_t* bytes, const std::uint8_t* limit) {
    for (; bytes < limit && *bytes != MESSAGE_END; ++bytes) link_put(*bytes);
}

// Moves every waiting byte into the receiver until the reply has ended.
void take_waiting_bytes() {
    while (receiver.state != DONE && receiver.state != OVERFLOW && link_poll())
        (void)take_dump_byte(&receiver, static_cast<std::uint8_t>(link_get()));
}

bool reply_ended() { return receiver.state == DONE || receiver.state == OVERFLOW; }

}  // namespace

void set_link_ui(const LinkUi& newUi) { ui = newUi; }

int link_get() {
    if (byteHeld) {
        byteHeld = false;
        return heldByte;
    }
    return mpu_get();
}

bool link_poll() {
    const int byte = link_get();
    if (byte == -1) return false;
    heldByte = static_cast<std::uint16_t>(byte);
    byteHeld = true;
    return true;
}

void link_put(std::uint8_t byte) { (void)mpu_put(byte); }

int link_command(std::uint8_t command) { return mpu_cmd(command); }

std::int32_t ticks_since(std::uint32_t* start, std::uint32_t now) {
    std::int32_t elapsed = static_cast<std::int32_t>(now - *start);
    if (elapsed < 0) {
        *start = now;
        elapsed = 0;
    }
    return elapsed;
}

void wait_ticks(std::uint32_t n) {
    std::uint32_t start = bios_ticks();
    while (ticks_since(&start, bios_ticks()) < static_cast<std::int32_t>(n)) {}
}

bool open_midi_link(std::uint16_t port) {
    if (port == 0) port = MPU_DEFAULT_BASE;
    const int irq = mpu_init(port);
    portKnown = irq != -2;
    if (irq == -1) {
        error_box("MPU failed to initialize!");
        fatal("MPU error");
        return false;
    }
    if (irq == 0) {
        error_box("MPU found but no interrupts detected.");
        mpu_exit();
        fatal("MPU error");
        return false;
    }
    // The revision is asked first, as the card's own utility did.
    const int revision = link_command(CMD_REQUEST_REVISION);
    const int version = link_command(CMD_REQUEST_VERSION);
    char text[80];
    std::snprintf(text, sizeof text, "Using IRQ%d and Port %x -- MPU ver:%x Rev:%x", irq, port,
                  static_cast<unsigned>(version) & 0xFFFF,
                  static_cast<unsigned>(revision) & 0xFFFF);
    if (ui.showInfo != nullptr) ui.showInfo(text);
    if (link_command(CMD_THRU) == -1) {
        error_box("Cannot set THRU mode");
        fatal("MPU error");
        return false;
    }
    if (link_command(CMD_UART_MODE) == -1) {
        error_box("Cannot set UART mode");
        fatal("MPU error");
        return false;
    }
    return true;
}

void close_midi_link() {
    if (!portKnown) return;
    portKnown = false;
    (void)link_command(CMD_RESET);
    mpu_exit();
    byteHeld = false;
}

bool send_message_for_item(int itemId) {
    const std::uint8_t* from = nullptr;
    const std::uint8_t* limit = nullptr;
    const char* text = nullptr;
    switch (itemId) {
    case ITEM_SEND_MAP:
        from = mapImage + TEMPO_MAP_AT;
        limit = mapImage + mapEnd;
        text = "Sending current Tempo Map thru MIDI";
        break;
    case ITEM_USER_BITS:
        from = mapImage + USER_BITS_AT;
        limit = mapImage + OFFSET_MESSAGE_AT - 1;
        text = "Sending User Bit Message thru MIDI";
        break;
    case ITEM_START_WRITING:
        from = mapImage + OFFSET_MESSAGE_AT;
        limit = mapImage + TEMPO_MAP_AT - 1;
        text = "Sending Time Code Offset Message thru MIDI";
        break;
    case ITEM_STOP_WRITING:
        from = SYSTEM_STOP;
        limit = SYSTEM_STOP + sizeof SYSTEM_STOP;
        text = "Sending System Stop Message thru MIDI";
        break;
    default: {
        char unknown[40];
        std::snprintf(unknown, sizeof unknown, "Unknown tag %d\n", itemId);
        error_box(unknown);
        return false;
    }
    }
    status(text);
    send_stored(from, limit);
    wait_ticks(SEND_SETTLE_TICKS);
    close_status();
    return true;
}

GetMapResult get_map() {
    status("Sending Dump Request Message thru MIDI");
    reset_dump(&receiver);
    send_stored(DUMP_REQUEST, DUMP_REQUEST + sizeof DUMP_REQUEST);
    // The box may answer within the settle second; its reply is taken meanwhile, since the
    // driver's ring holds only 255 bytes and a full map is over 1500.
    std::uint32_t start = bios_ticks();
    while (ticks_since(&start, bios_ticks()) < static_cast<std::int32_t>(SEND_SETTLE_TICKS))
        take_waiting_bytes();
    close_status();

    start = bios_ticks();
    status("Receiving Tempo Map Message thru MIDI");
    while (!reply_ended()) {
        take_waiting_bytes();
        if (reply_ended()) break;
        if (ticks_since(&start, bios_ticks()) > static_cast<std::int32_t>(DUMP_TIMEOUT_TICKS)) {
            close_status();
            // A reply that began and was cut off is as incomplete as one still coming.
            if (receiver.state == IN_MESSAGE || receiver.cut) {
                error_box("TIMEOUT: Incomplete dump request (please clear map)");
                if (ui.askClearMap != nullptr) ui.askClearMap();
                redraw_all();
                return MAP_INCOMPLETE;
            }
            error_box("TIMEOUT: No response to dump request");
            return MAP_NO_RESPONSE;
        }
    }

    if (receiver.state == OVERFLOW) {
        close_status();
        error_box("Dump reply too long for the map - map kept");
        return MAP_REPLY_TOO_LONG;
    }
    if (!store_dump_reply(receiver)) {
        close_status();
        if (receiver.length < MIN_TEMPO_MAP_MESSAGE) {
            error_box("Dump reply too short for a tempo map - map kept");
            return MAP_REPLY_TOO_SHORT;
        }
        error_box("Dump reply damaged (tempo entries cut) - map kept");
        return MAP_REPLY_BROKEN;
    }
    wait_ticks(SEND_SETTLE_TICKS);
    close_status();
    redraw_all();
    return MAP_RECEIVED;
}
