#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "api/pc.h"
#include "machine/machine.h"
#include "pc/bios.h"

using namespace vantor;

namespace {

std::vector<Nanos> gCalls;
bool gFlagInside = true;

void record_handler() {
    gFlagInside = cpu_interrupts_enabled();
    gCalls.push_back(Machine::current()->now());
    outp(0x20, 0x20);
}

struct MachineFixture : ::testing::Test {
    MachineConfig config;
    std::unique_ptr<Machine> machine;
    void SetUp() override {
        gCalls.clear();
        config.pic = PicLayout::single;
        config.masterMask = 0x00;
        machine = std::make_unique<Machine>(config, ClockKind::virtual_);
    }
};

}  // namespace

TEST_F(MachineFixture, InterruptsArriveAtTheNextCallOnlyWithTheFlagSet) {
    dos_set_vector(0x0D, &record_handler);
    IrqLine line = machine->bus_irq_line(5);
    cpu_cli();
    line.raise();
    (void)inp(0x300);
    EXPECT_TRUE(gCalls.empty());
    cpu_sti();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_FALSE(gFlagInside);              // the handler runs with interrupts disabled
    EXPECT_TRUE(cpu_interrupts_enabled());  // and IRET brings the flag back
    (void)inp(0x300);
    EXPECT_EQ(gCalls.size(), 1u);  // one request, one interrupt
}

TEST_F(MachineFixture, UnclaimedInterruptIsEndedByTheBios) {
    IrqLine line = machine->bus_irq_line(3);
    line.raise();
    (void)inp(0x300);
    EXPECT_EQ(machine->pics().master().isr(), 0);  // the BIOS handler sent its EOI
    line.lower();
    dos_set_vector(0x0B, &record_handler);
    line.raise();
    (void)inp(0x300);
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(MachineFixture, PortAccessesCostBusTimeAndIdleJumpsToDeadlines) {
    const Nanos start = machine->now();
    for (int i = 0; i < 1000; ++i) (void)inp(0x331);
    EXPECT_EQ(machine->now() - start, 1000 * PORT_ACCESS_COST);

    Nanos fired = -1;
    Timer t(machine->scheduler(), [&](Nanos due) { fired = due; });
    t.arm(machine->now() + 5 * NS_PER_MS);
    machine->idle_until(machine->now() + 100 * NS_PER_MS);  // wakes at the device event
    EXPECT_EQ(fired, t.due() == NEVER ? fired : -2);
    EXPECT_EQ(machine->now(), fired);
    const Nanos before = machine->now();
    machine->idle_until(before + 7 * NS_PER_MS);
    EXPECT_EQ(machine->now(), before + 7 * NS_PER_MS);
}

namespace {

// A device that does something when the program writes to it: raise its line, or arm a timer
// a few microseconds ahead.
class Poker final : public PortDevice {
public:
    Poker(Machine& machine, IrqLine line)
        : machine_(machine), line_(line),
          timer_(machine.scheduler(), [this](Nanos) { firedAt = machine_.now(); }) {}
    std::uint8_t port_read(std::uint16_t) override { return 0; }
    void port_write(std::uint16_t, std::uint8_t value) override {
        if (value == RAISE) {
            line_.lower();  // a new edge each time
            line_.raise();
        }
        if (value == ARM) timer_.arm(machine_.scheduler().now() + 3 * PORT_ACCESS_COST);
    }
    static constexpr std::uint8_t RAISE = 1;
    static constexpr std::uint8_t ARM = 2;
    Nanos firedAt = -1;

private:
    Machine& machine_;
    IrqLine line_;
    Timer timer_;
};

}  // namespace

TEST_F(MachineFixture, WhatADeviceDoesBetweenCallsIsTakenAtTheNextCall) {
    // Calls with nothing due skip the sync; a request, an unmasked line or a timer armed by a
    // device in between must not be skipped with them.
    dos_set_vector(0x0D, &record_handler);
    Poker poker(*machine, machine->bus_irq_line(5));
    PortClaim claim = machine->bus().claim(0x300, 1, poker);
    for (int i = 0; i < 10; ++i) (void)inp(0x331);  // a quiet machine: nothing due

    outp(0x300, Poker::RAISE);
    ASSERT_EQ(gCalls.size(), 1u) << "the handler runs at the end of the write";
    EXPECT_EQ(gCalls[0], machine->now() - PORT_ACCESS_COST);  // its EOI came after

    outp(0x21, 0x20);  // line 5 masked
    outp(0x300, Poker::RAISE);
    for (int i = 0; i < 10; ++i) (void)inp(0x331);
    EXPECT_EQ(gCalls.size(), 1u);
    outp(0x21, 0x00);
    ASSERT_EQ(gCalls.size(), 2u) << "unmasking lets the waiting request through";

    outp(0x300, Poker::ARM);
    const Nanos armedAt = machine->now();
    for (int i = 0; i < 10; ++i) (void)inp(0x331);
    EXPECT_EQ(poker.firedAt, armedAt + 3 * PORT_ACCESS_COST);
}

namespace {

// Types more keys at once than the BIOS buffer holds, as a script may: the rest wait in the
// front end and go in as the program takes keys.
class FastTypist final : public Frontend {
public:
    void start(Machine& machine) override { machine_ = &machine; }
    void stop() override {}
    void poll(Nanos) override {
        while (next_ < KEYS &&
               machine_->bios().keyboard.push(static_cast<std::uint16_t>(next_ + 1)))
            ++next_;
    }
    [[nodiscard]] Nanos next_due() const override { return NEVER; }
    [[nodiscard]] int input_fd() const override { return -1; }
    void refresh(bool) override {}
    static constexpr int KEYS = 20;

private:
    Machine* machine_ = nullptr;
    int next_ = 0;
};

}  // namespace

TEST_F(MachineFixture, AKeyTakenMakesRoomForAWaitingKeyAtTheNextCall) {
    machine->set_frontend(std::make_unique<FastTypist>());
    (void)inp(0x331);
    const int full = machine->bios().keyboard.count();
    ASSERT_EQ(full, KeyboardBuffer::SLOTS - 1);
    for (int key = 1; key <= FastTypist::KEYS; ++key) {
        EXPECT_EQ(bios_key_read(), key);
        (void)inp(0x331);  // a call with nothing due: the key waiting goes in all the same
        EXPECT_EQ(machine->bios().keyboard.count(), std::min(full, FastTypist::KEYS - key)) << key;
    }
}

TEST_F(MachineFixture, TicksFollowMachineTime) {
    const std::uint32_t t0 = bios_ticks();
    machine->idle_until(machine->now() + 10 * NS_PER_S);
    const std::uint32_t t1 = bios_ticks();
    EXPECT_EQ(t1 - t0, 182u);
}

TEST(MachineAt, BiosSendsLineNineToTheLineTwoVectorAndLeavesItUnmasked) {
    gCalls.clear();
    MachineConfig config;  // dual controllers, BIOS masks
    Machine machine(config, ClockKind::virtual_);
    EXPECT_EQ(machine.pics().slave().imr() & 0x02, 0);
    EXPECT_EQ(machine.pics().master().imr() & 0x04, 0);
    machine.pics().master().set_imr(0);
    dos_set_vector(0x0A, &record_handler);  // an old program hooking IRQ 2 still hears IRQ 9
    IrqLine card = machine.bus_irq_line(2);
    card.raise();
    (void)inp(0x300);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(machine.pics().slave().isr(), 0);
    EXPECT_EQ(machine.pics().master().isr(), 0);
}
