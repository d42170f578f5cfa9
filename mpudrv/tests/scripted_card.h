// A card that behaves exactly as the register interface says and nothing more, so that each
// test can put the library in front of one precise situation: bytes queued ahead of an
// acknowledgement, a card that never acknowledges, one without an answer byte, one that is
// never ready, one whose line is not connected. It keeps a log of what reached its ports.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/pic.h"
#include "pc/port_bus.h"

namespace mpudrv_test {

struct CardBehaviour {
    bool acknowledges = true;     // false: status reads like a card, commands go unanswered
    bool answersRequests = true;  // false: 0xA0-0xAF acknowledged without their answer byte
    bool neverReady = false;      // status bit 6 stays set
    std::uint8_t version = 0x15;
    std::uint8_t revision = 0x10;
};

class ScriptedCard final : public vantor::PortDevice {
public:
    ScriptedCard(vantor::PortBus& bus, std::uint16_t base, vantor::IrqLine line,
                 CardBehaviour behaviour)
        : line_(line), behaviour_(behaviour), claim_(bus.claim(base, 2, *this)) {}

    // Bytes the card has for the host (MIDI IN in UART mode), queued behind what waits.
    void deliver(const std::vector<std::uint8_t>& bytes) {
        for (std::uint8_t byte : bytes) queue(byte);
    }

    std::uint8_t port_read(std::uint16_t offset) override {
        ++accesses;
        if (offset == 1) {
            std::uint8_t status = 0x3F;
            if (toHost_.empty()) status |= 0x80;
            if (behaviour_.neverReady) status |= 0x40;
            return status;
        }
        if (toHost_.empty()) return 0xFF;
        const std::uint8_t byte = toHost_.front();
        toHost_.pop_front();
        // The line drops on every data read and rises again, a fresh edge, for the next byte.
        line_.lower();
        if (!toHost_.empty()) line_.raise();
        return byte;
    }

    void port_write(std::uint16_t offset, std::uint8_t value) override {
        ++accesses;
        if (offset == 0) {
            puts.push_back(value);
            return;
        }
        commands.push_back(value);
        if (!behaviour_.acknowledges) return;
        queue(0xFE);
        if (value >= 0xA0 && value <= 0xAF && behaviour_.answersRequests) {
            queue(value == 0xAC ? behaviour_.version : value == 0xAD ? behaviour_.revision : 0x00);
        }
    }

    [[nodiscard]] std::size_t waiting() const { return toHost_.size(); }

    std::vector<std::uint8_t> commands;  // command port writes
    std::vector<std::uint8_t> puts;      // data port writes
    int accesses = 0;                    // every read and write at either port

private:
    void queue(std::uint8_t byte) {
        toHost_.push_back(byte);
        if (toHost_.size() == 1) line_.raise();
    }

    vantor::IrqLine line_;
    CardBehaviour behaviour_;
    std::deque<std::uint8_t> toHost_;
    vantor::PortClaim claim_;
};

}  // namespace mpudrv_test
