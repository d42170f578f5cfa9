// The driver library on a scripted machine: a virtual-time PC with one or two 8259s and a
// card that follows the register interface to the letter. Each test builds its own machine;
// the library's state is static, so every rig ends with mpu_exit and an empty ring.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "api/pc.h"
#include "machine/machine.h"
#include "mpudrv/mpudrv.h"
#include "scripted_card.h"

namespace {

using mpudrv_test::CardBehaviour;
using mpudrv_test::ScriptedCard;
using vantor::PicLayout;

std::vector<std::uint16_t> gCallbackBytes;
void record_callback(std::uint16_t byte) { gCallbackBytes.push_back(byte); }

std::vector<std::uint8_t> drain_ring() {
    std::vector<std::uint8_t> bytes;
    for (int byte = mpu_get(); byte >= 0; byte = mpu_get())
        bytes.push_back(static_cast<std::uint8_t>(byte));
    return bytes;
}

struct RigSetup {
    PicLayout pic = PicLayout::dual;
    bool cardPresent = true;
    int busLine = 2;  // 0 = not connected
    std::uint16_t base = 0x330;
    CardBehaviour behaviour{};
    std::optional<std::uint8_t> masterMask;
    std::optional<std::uint8_t> slaveMask;
};

vantor::MachineConfig config_for(const RigSetup& setup) {
    vantor::MachineConfig config;
    config.pic = setup.pic;
    config.cards.clear();
    config.masterMask = setup.masterMask;
    config.slaveMask = setup.slaveMask;
    return config;
}

class Rig {
public:
    explicit Rig(const RigSetup& setup) : machine(config_for(setup), vantor::ClockKind::virtual_) {
        if (setup.cardPresent)
            card.emplace(machine.bus(), setup.base, machine.bus_irq_line(setup.busLine),
                         setup.behaviour);
        gCallbackBytes.clear();
    }
    ~Rig() {
        mpu_exit();
        mpu_set_callback(mpu_null_callback);
        drain_ring();
    }
    // Lets the machine deliver what the card has raised (a platform call that costs nothing).
    void settle() { machine.spend(0); }

    vantor::Machine machine;
    std::optional<ScriptedCard> card;
};

// ---- start-up without an interrupt -----------------------------------------------------------

TEST(MpuInit, NoCardAtTheAddressFailsAndKeepsTheAddress) {
    {
        Rig rig({.cardPresent = false});
        EXPECT_EQ(mpu_init(0x300), -1);
        EXPECT_EQ(rig.machine.pics().master().imr(), 0xB8);
    }
    // A card that does not acknowledge: both resets reach it, and later writes go to that address.
    Rig mute({.base = 0x300, .behaviour = {.acknowledges = false}});
    EXPECT_EQ(mpu_init(0x300), -1);
    EXPECT_EQ(mute.card->commands, (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(mpu_put(0x42), 0);
    EXPECT_EQ(mute.card->puts, (std::vector<std::uint8_t>{0x42}));
}

TEST(MpuInit, CardWithoutLineAnswersButNothingIsHooked) {
    Rig rig({.busLine = 0, .masterMask = 0xF8});
    const isr_t vectorBefore = rig.machine.vector(0x71);
    EXPECT_EQ(mpu_init(0x330), 0);
    EXPECT_EQ(rig.machine.vector(0x71), vectorBefore);
    EXPECT_EQ(rig.machine.vector(0x0A), rig.machine.vector(0x0B));  // still the BIOS's own
    EXPECT_EQ(rig.machine.pics().master().imr(), 0xF8);
    EXPECT_EQ(rig.machine.pics().slave().imr(), 0x8C);

    EXPECT_EQ(mpu_cmd(0xAC), 0x15);
    EXPECT_EQ(mpu_cmd(0xAD), 0x10);
    EXPECT_EQ(mpu_put(0x90), 0);
    EXPECT_EQ(rig.card->puts, (std::vector<std::uint8_t>{0x90}));

    // Not installed: bytes wait in the card until mpu_cmd meets them, and mpu_exit touches nothing.
    rig.card->deliver({0x01, 0x02});
    rig.settle();
    EXPECT_EQ(mpu_get(), -1);
    EXPECT_EQ(mpu_cmd(0x3F), 0);
    EXPECT_EQ(drain_ring(), (std::vector<std::uint8_t>{0x01, 0x02}));
    const int accesses = rig.card->accesses;
    const std::uint8_t master = rig.machine.pics().master().imr();
    mpu_exit();
    EXPECT_EQ(rig.card->accesses, accesses);
    EXPECT_EQ(rig.machine.pics().master().imr(), master);
}

// ---- the IRQ table on both kinds of machine --------------------------------------------------

struct LineCase {
    const char* name;
    PicLayout pic;
    int busLine;
    std::uint8_t masterBefore;
    std::uint8_t vector;
    std::uint8_t masterHooked;  // the master's mask while hooked
    std::uint8_t slaveHooked;
    std::uint8_t masterAfter;  // after mpu_exit
};

constexpr std::uint8_t SLAVE_MASK = 0xFC;  // everything on the slave but IRQ 9 and the clock masked

const LineCase LINE_CASES[] = {
    // IRQ 9 on the slave: its bit opened, the master's cascade opened and left open at exit.
    {"at_line2", PicLayout::dual, 2, 0xFC, 0x71, 0xF8, SLAVE_MASK, 0xF8},
    {"at_line3", PicLayout::dual, 3, 0xF8, 0x0B, 0xF0, SLAVE_MASK, 0xF8},
    {"at_line4", PicLayout::dual, 4, 0xF8, 0x0C, 0xE8, SLAVE_MASK, 0xF8},
    {"at_line5", PicLayout::dual, 5, 0xF8, 0x0D, 0xD8, SLAVE_MASK, 0xF8},
    {"at_line6", PicLayout::dual, 6, 0xF8, 0x0E, 0xB8, SLAVE_MASK, 0xF8},
    {"at_line7", PicLayout::dual, 7, 0xF8, 0x0F, 0x78, SLAVE_MASK, 0xF8},
    {"xt_line2", PicLayout::single, 2, 0xFC, 0x0A, 0xF8, 0, 0xFC},
    {"xt_line3", PicLayout::single, 3, 0xF8, 0x0B, 0xF0, 0, 0xF8},
    {"xt_line4", PicLayout::single, 4, 0xF8, 0x0C, 0xE8, 0, 0xF8},
    {"xt_line5", PicLayout::single, 5, 0xF8, 0x0D, 0xD8, 0, 0xF8},
    {"xt_line6", PicLayout::single, 6, 0xF8, 0x0E, 0xB8, 0, 0xF8},
    {"xt_line7", PicLayout::single, 7, 0xF8, 0x0F, 0x78, 0, 0xF8},
};

class MpuLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(MpuLines, HooksTheLineTakesBytesAndUnhooksWhole) {
    const LineCase& c = GetParam();
    const bool at = c.pic == PicLayout::dual;
    Rig rig({.pic = c.pic,
             .busLine = c.busLine,
             .masterMask = c.masterBefore,
             .slaveMask = at ? std::optional<std::uint8_t>(SLAVE_MASK) : std::nullopt});
    auto& pics = rig.machine.pics();
    const isr_t previous = rig.machine.vector(c.vector);

    ASSERT_EQ(mpu_init(0x330), c.busLine);
    EXPECT_NE(rig.machine.vector(c.vector), previous);
    EXPECT_EQ(pics.master().imr(), c.masterHooked);
    if (at) {
        EXPECT_EQ(pics.slave().imr(), c.slaveHooked);
    }

    mpu_set_callback(record_callback);
    rig.card->deliver({0x90, 0x3C, 0x40});
    rig.settle();
    EXPECT_EQ(drain_ring(), (std::vector<std::uint8_t>{0x90, 0x3C, 0x40}));
    EXPECT_EQ(gCallbackBytes, (std::vector<std::uint16_t>{0x90, 0x3C, 0x40}));
    // The end-of-interrupt pair matched the levels in service, on both controllers.
    EXPECT_EQ(pics.master().isr(), 0);
    if (at) {
        EXPECT_EQ(pics.slave().isr(), 0);
    }

    // A later user of the mask (another program's driver) opens IRQ 3 on the master or the
    // slave's IRQ 12; the byte saved at hook time goes back whole all the same.
    if (c.vector == 0x71) {
        outp(0xA1, static_cast<std::uint8_t>(pics.slave().imr() & ~0x10));
    } else {
        outp(0x21, static_cast<std::uint8_t>(pics.master().imr() & ~0x08));
    }
    rig.card->commands.clear();
    mpu_exit();
    EXPECT_EQ(rig.card->commands, (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(rig.machine.vector(c.vector), previous);
    EXPECT_EQ(pics.master().imr(), c.masterAfter);
    if (at) {
        EXPECT_EQ(pics.slave().imr(), SLAVE_MASK);
    }

    // Unhooked, a byte stays in the card; hooking again finds the line again.
    rig.card->deliver({0x11});
    rig.settle();
    EXPECT_EQ(mpu_get(), -1);
    EXPECT_EQ(mpu_init(0x330), c.busLine);
}

INSTANTIATE_TEST_SUITE_P(Table, MpuLines, ::testing::ValuesIn(LINE_CASES),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- installed state ---------------------------------------------------------------------------

// The line taken is the one that follows the card's byte: raised while it waits, dropped when
// it is read. A line another device holds high is never taken for the card's.
TEST(MpuInit, ALineAnotherDeviceHoldsIsNotTheCards) {
    struct Case {
        int cardLine;  // 0 = not connected
        int otherLine;
        int result;
    };
    for (const Case c : {Case{5, 3, 5}, Case{7, 2, 7}, Case{3, 4, 3}, Case{0, 3, 0}}) {
        Rig rig({.pic = PicLayout::single, .busLine = c.cardLine, .masterMask = 0x00});
        vantor::IrqLine other = rig.machine.bus_irq_line(c.otherLine);
        other.raise();
        EXPECT_EQ(mpu_init(0x330), c.result) << "card " << c.cardLine << ", other " << c.otherLine;
        other.lower();
    }
}

TEST(MpuInit, SecondInitTouchesNothing) {
    Rig rig({.busLine = 5});
    ASSERT_EQ(mpu_init(0x330), 5);
    const int accesses = rig.card->accesses;
    const isr_t hooked = rig.machine.vector(0x0D);
    const std::uint8_t master = rig.machine.pics().master().imr();
    EXPECT_EQ(mpu_init(0x300), -2);
    EXPECT_EQ(rig.card->accesses, accesses);
    EXPECT_EQ(rig.machine.vector(0x0D), hooked);
    EXPECT_EQ(rig.machine.pics().master().imr(), master);
    // ... and the address stays what the first call set.
    EXPECT_EQ(mpu_put(0x7F), 0);
    EXPECT_EQ(rig.card->puts, (std::vector<std::uint8_t>{0x7F}));
}

TEST(MpuRing, FullRingDropsFromTheRingButNotFromTheCallback) {
    Rig rig({.busLine = 3});
    ASSERT_EQ(mpu_init(0x330), 3);
    mpu_set_callback(record_callback);

    std::vector<std::uint8_t> sent;
    for (unsigned i = 0; i < MPU_RING_BYTES - 1; ++i)
        sent.push_back(static_cast<std::uint8_t>(i * 7));
    rig.card->deliver(sent);
    rig.settle();
    rig.card->deliver({0xA5});  // finds the ring full
    rig.settle();
    EXPECT_EQ(gCallbackBytes.size(), MPU_RING_BYTES);
    EXPECT_EQ(gCallbackBytes.back(), 0xA5);

    EXPECT_EQ(mpu_get(), sent.front());
    rig.card->deliver({0x5A});  // room for exactly one again
    rig.settle();
    std::vector<std::uint8_t> expected(sent.begin() + 1, sent.end());
    expected.push_back(0x5A);
    EXPECT_EQ(drain_ring(), expected);
    EXPECT_EQ(rig.card->waiting(), 0u);
}

TEST(MpuRing, IndexesSurviveExitAndInit) {
    Rig rig({.busLine = 4});
    ASSERT_EQ(mpu_init(0x330), 4);
    rig.card->deliver({0x21, 0x22});
    rig.settle();
    mpu_exit();
    ASSERT_EQ(mpu_init(0x330), 4);
    EXPECT_EQ(drain_ring(), (std::vector<std::uint8_t>{0x21, 0x22}));
}

// ---- commands ------------------------------------------------------------------------------------

TEST(MpuCmd, BytesAheadOfTheAcknowledgementKeepTheirPlace) {
    Rig rig({.busLine = 7});
    ASSERT_EQ(mpu_init(0x330), 7);
    mpu_set_callback(record_callback);
    rig.card->deliver({0xF8});
    rig.settle();  // taken by interrupt

    cpu_cli();  // the bytes below wait in the card, ahead of the acknowledgement
    rig.card->deliver({0x90, 0x40});
    EXPECT_EQ(mpu_cmd(0x3F), 0);
    rig.card->deliver({0x7F});
    EXPECT_EQ(mpu_cmd(0xAC), 0x15);          // the answer byte is the result, not ring data
    EXPECT_FALSE(cpu_interrupts_enabled());  // mpu_cmd gives the caller its own state back
    cpu_sti();
    rig.card->deliver({0x80});
    rig.settle();
    const std::vector<std::uint8_t> expected{0xF8, 0x90, 0x40, 0x7F, 0x80};
    EXPECT_EQ(drain_ring(), expected);
    EXPECT_EQ(gCallbackBytes, std::vector<std::uint16_t>(expected.begin(), expected.end()));
}

TEST(MpuCmd, WaitsThatRunOutGiveMinusOne) {
    {
        Rig rig({.busLine = 5, .behaviour = {.answersRequests = false}});
        ASSERT_EQ(mpu_init(0x330), 5);
        EXPECT_EQ(mpu_cmd(0x3F), 0);
        EXPECT_EQ(mpu_cmd(0xAC), -1);
        EXPECT_TRUE(cpu_interrupts_enabled());
    }
    {
        // A card that never becomes ready gets nothing written at all.
        Rig rig({.busLine = 5, .behaviour = {.neverReady = true}});
        EXPECT_EQ(mpu_init(0x330), -1);
        EXPECT_EQ(mpu_cmd(0x3F), -1);
        EXPECT_EQ(mpu_put(0x90), -1);
        EXPECT_TRUE(rig.card->commands.empty());
        EXPECT_TRUE(rig.card->puts.empty());
    }
}

// The callback runs inside the handler and may write to the card: the monitor's echo.
void echo_callback(std::uint16_t byte) { mpu_put(static_cast<std::uint8_t>(byte)); }

TEST(MpuCallback, EchoFromInsideTheHandler) {
    Rig rig({.busLine = 2});
    ASSERT_EQ(mpu_init(0x330), 2);
    mpu_set_callback(echo_callback);
    const std::vector<std::uint8_t> bytes{0xF0, 0x7E, 0x01, 0xF7, 0xFE};
    rig.card->deliver(bytes);
    rig.settle();
    EXPECT_EQ(rig.card->puts, bytes);
    EXPECT_EQ(drain_ring(), bytes);
    // mpu_exit puts the null callback back: bytes met by a later mpu_cmd are not echoed.
    mpu_exit();
    rig.card->puts.clear();
    rig.card->deliver({0x55});
    EXPECT_EQ(mpu_cmd(0x3F), 0);
    EXPECT_TRUE(rig.card->puts.empty());
    EXPECT_EQ(drain_ring(), (std::vector<std::uint8_t>{0x55}));
}

// ---- a line shared with another device ---------------------------------------------------------

vantor::IrqLine* gNoiseLine = nullptr;
int gPreviousHandlerCalls = 0;
void other_device_handler() {
    ++gPreviousHandlerCalls;
    gNoiseLine->lower();
    outp(0x20, 0x20);
}

TEST(MpuIsr, InterruptWithNothingWaitingGoesToThePreviousHandler) {
    Rig rig({.busLine = 5});
    vantor::IrqLine noise = rig.machine.bus_irq_line(5);
    gNoiseLine = &noise;
    gPreviousHandlerCalls = 0;
    dos_set_vector(0x0D, other_device_handler);
#if MPUDRV_EXTRA_IRQS
    mpu_extra_irqs = 7;  // left over from an earlier run: mpu_init starts the count again
#endif
    ASSERT_EQ(mpu_init(0x330), 5);
#if MPUDRV_EXTRA_IRQS
    EXPECT_EQ(mpu_extra_irqs, 0);
#endif
    noise.raise();
    rig.settle();
    noise.raise();
    rig.settle();
    EXPECT_EQ(gPreviousHandlerCalls, 2);
    EXPECT_EQ(rig.machine.pics().master().isr(), 0);
    EXPECT_EQ(mpu_get(), -1);
#if MPUDRV_EXTRA_IRQS
    EXPECT_EQ(mpu_extra_irqs, 2);
#endif
    // The card's own bytes still come through on the shared line.
    rig.card->deliver({0x42});
    rig.settle();
    EXPECT_EQ(mpu_get(), 0x42);
    EXPECT_EQ(gPreviousHandlerCalls, 2);
    mpu_exit();
    EXPECT_EQ(rig.machine.vector(0x0D), &other_device_handler);
    gNoiseLine = nullptr;
}

}  // namespace
