#include <gtest/gtest.h>

#include "pc/pic.h"
#include "pc/port_bus.h"

using namespace vantor;

namespace {

struct PicFixture : ::testing::Test {
    PortBus bus;
    PicPair pics{PicLayout::dual};
    void SetUp() override {
        pics.install(bus);
        bus.write(0x21, 0x00);
        bus.write(0xA1, 0x00);
    }
    std::uint8_t irr_master() {
        bus.write(0x20, 0x0A);
        return bus.read(0x20);
    }
    std::uint8_t isr_master() {
        bus.write(0x20, 0x0B);
        return bus.read(0x20);
    }
};

}  // namespace

TEST_F(PicFixture, RequestIsSetWhileMaskedButNotDelivered) {
    bus.write(0x21, 0x08);  // mask line 3
    pics.set_irq(3, true);
    EXPECT_EQ(irr_master() & 0x08, 0x08);
    EXPECT_FALSE(pics.pending());
    bus.write(0x21, 0x00);
    EXPECT_TRUE(pics.pending());
    EXPECT_EQ(pics.acknowledge(), 0x0B);
}

TEST_F(PicFixture, PriorityAndInServiceBlocking) {
    pics.set_irq(5, true);
    pics.set_irq(3, true);
    EXPECT_EQ(pics.acknowledge(), 0x0B);  // line 3 beats line 5
    EXPECT_FALSE(pics.pending());         // 5 waits while 3 is in service
    pics.set_irq(0, true);
    EXPECT_TRUE(pics.pending());  // a higher level nests
    EXPECT_EQ(pics.acknowledge(), 0x08);
    EXPECT_EQ(isr_master(), 0x09);
    bus.write(0x20, 0x20);  // non-specific EOI ends the highest level in service: 0
    EXPECT_EQ(isr_master(), 0x08);
    bus.write(0x20, 0x63);  // specific EOI for 3
    EXPECT_EQ(isr_master(), 0x00);
    EXPECT_EQ(pics.acknowledge(), 0x0D);
}

TEST_F(PicFixture, DroppedLineWithdrawsTheRequest) {
    pics.set_irq(4, true);
    pics.set_irq(4, false);
    EXPECT_EQ(irr_master() & 0x10, 0);
    EXPECT_FALSE(pics.pending());
}

TEST_F(PicFixture, SharedLineGivesEachDeviceItsOwnRequest) {
    IrqLine a(&pics, 5), b(&pics, 5);
    a.raise();
    b.raise();
    a.lower();
    EXPECT_TRUE(pics.pending());  // b still holds the line
    b.lower();
    EXPECT_FALSE(pics.pending());  // withdrawn only when both have dropped

    a.raise();
    EXPECT_EQ(pics.acknowledge(), 0x0D);
    bus.write(0x20, 0x20);
    b.raise();  // b's edge while a still holds the line high is a request of its own
    EXPECT_TRUE(pics.pending());
}

TEST_F(PicFixture, CascadeThroughLineTwo) {
    IrqLine card(&pics, pics.bus_line_to_irq(2));
    EXPECT_EQ(card.irq(), 9);
    card.raise();
    EXPECT_EQ(irr_master() & 0x04, 0x04);  // the slave's output shows on the master's line 2
    EXPECT_EQ(pics.acknowledge(), 0x71);
    card.lower();
    card.raise();  // next byte: blocked until both controllers had their EOI
    EXPECT_FALSE(pics.pending());
    bus.write(0x20, 0x62);
    EXPECT_FALSE(pics.pending());
    bus.write(0xA0, 0x61);
    EXPECT_TRUE(pics.pending());
    // With line 9 masked on the slave the master sees nothing.
    bus.write(0xA1, 0x02);
    EXPECT_EQ(irr_master() & 0x04, 0);
}

TEST(PicSingle, XtHasNoSlaveAndLineTwoIsReal) {
    PortBus bus;
    PicPair pics{PicLayout::single};
    pics.install(bus);
    bus.write(0x21, 0x00);
    EXPECT_EQ(bus.read(0xA1), 0xFF);  // nothing at the slave's ports
    IrqLine card(&pics, pics.bus_line_to_irq(2));
    EXPECT_EQ(card.irq(), 2);
    card.raise();
    EXPECT_EQ(pics.acknowledge(), 0x0A);
}

TEST(PortBusTest, UnclaimedReadsFFAndClaimsRelease) {
    struct Echo : PortDevice {
        std::uint8_t last = 0;
        std::uint8_t port_read(std::uint16_t offset) override {
            return static_cast<std::uint8_t>(last + offset);
        }
        void port_write(std::uint16_t, std::uint8_t v) override { last = v; }
    } echo;
    PortBus bus;
    EXPECT_EQ(bus.read(0x330), 0xFF);
    {
        PortClaim claim = bus.claim(0x330, 2, echo);
        bus.write(0x330, 0x40);
        EXPECT_EQ(bus.read(0x331), 0x41);
        EXPECT_THROW((void)bus.claim(0x331, 1, echo), std::logic_error);
    }
    EXPECT_EQ(bus.read(0x330), 0xFF);
}
