// The search of the sixteen candidate addresses on a machine of the test's own, with devices
// at the candidates that log every access: only a status port that reads like a card's leads
// to a probe, and nothing is ever written to a candidate that reads otherwise.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "cardtest.h"
#include "machine/machine.h"
#include "mpu401/mpu401.h"
#include "mpudrv/mpudrv.h"

namespace {

using vantor::ClockKind;
using vantor::Machine;
using vantor::MachineConfig;
using vantor::PortClaim;
using vantor::PortDevice;

// A device whose status port gives the listed values in turn (the last one from then on) and
// that never acknowledges anything. Its status must come to rest at "nothing waiting": a card
// that always offers a byte keeps the driver reading it while it waits for its acknowledgement.
struct Candidate : PortDevice {
    std::vector<std::uint8_t> statusReads;
    int statusReadCount = 0;
    int writes = 0;
    std::uint8_t port_read(std::uint16_t offset) override {
        if (offset != 1) return 0xFF;
        std::size_t at = std::min<std::size_t>(statusReadCount++, statusReads.size() - 1);
        return statusReads[at];
    }
    void port_write(std::uint16_t, std::uint8_t) override { ++writes; }
};

constexpr std::uint16_t CANDIDATES[] = {0x200, 0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x270,
                                        0x300, 0x310, 0x320, 0x330, 0x340, 0x350, 0x360, 0x370};

TEST(Search, OnlyPortsThatReadLikeACardAreProbed) {
    struct Case {
        std::vector<std::uint8_t> statusReads;
        bool probed;
    } cases[] = {
        {{0xFF}, false},             // the empty bus
        {{0xBF}, true},              // idle card
        {{0x7F, 0x3F, 0xBF}, true},  // a byte waiting: the second read decides
        {{0x3F, 0xFF}, false},       // 0x3F counts only on the second read
        {{0xBE}, false},             // the other bits must read as ones
        {{0x80, 0xBF}, false},
    };
    for (const Case& c : cases) {
        MachineConfig config;
        config.cards.clear();
        Machine machine(config, ClockKind::virtual_);
        std::vector<std::unique_ptr<Candidate>> devices;
        std::vector<PortClaim> claims;
        for (std::uint16_t base : CANDIDATES) {
            devices.push_back(std::make_unique<Candidate>());
            devices.back()->statusReads =
                base == 0x250 ? c.statusReads : std::vector<std::uint8_t>{0xFF};
            claims.push_back(machine.bus().claim(base, 2, *devices.back()));
        }
        cardAddress = 0;
        search_cards();
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const Candidate& d = *devices[i];
            EXPECT_GE(d.statusReadCount, 1) << std::hex << CANDIDATES[i];
            if (CANDIDATES[i] == 0x250 && c.probed) {
                // The reset, tried twice, reached it; nothing answered, so nothing was found.
                EXPECT_GE(d.writes, 2) << std::hex << +c.statusReads[0];
            } else {
                EXPECT_EQ(d.writes, 0)
                    << std::hex << CANDIDATES[i] << " after " << +c.statusReads[0];
                EXPECT_LE(d.statusReadCount, 2) << std::hex << CANDIDATES[i];
            }
        }
        EXPECT_EQ(cardAddress, 0);
    }
}

// The tests run on the line the probe reported, or not at all: when the second
// initialisation no longer sees the card's line (another device now holds it), the card is
// not taken.
TEST(Search, TheCardIsTakenOnlyOnTheLineItsProbeFound) {
    for (const bool lineHeld : {false, true}) {
        MachineConfig config;
        config.pic = vantor::PicLayout::single;
        config.cards.clear();
        Machine machine(config, ClockKind::virtual_);
        vantor::CardConfig card;
        card.irq = 5;
        vantor::Mpu401 mpu(machine.scheduler(), machine.bus_irq_line(5), card);
        mpu.install(machine.bus());
        cardAddress = 0;
        cardIrq = 0;
        ASSERT_TRUE(probe(0x330));
        EXPECT_EQ(cardIrq, 5);
        vantor::IrqLine other = machine.bus_irq_line(5);
        if (lineHeld) other.raise();
        EXPECT_EQ(take_card(), !lineHeld) << (lineHeld ? "line held" : "line free");
        other.lower();
        mpu_exit();
    }
}

}  // namespace
