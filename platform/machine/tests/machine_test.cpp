#include <gtest/gtest.h>

#include <vector>

#include "api/pc.h"
#include "machine/machine.h"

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
