/*
 * Models one 8259 interrupt controller and the PC's single or cascaded arrangement of them. A
 * rising input latches a request in irr_, acknowledge moves it to isr_, and an end-of-interrupt
 * command clears it there. PicPair merges the devices sharing a line into one input, and a change
 * callback on the slave keeps the master's input 2 in step with it.
 */
#include "pc/pic.h"

namespace vantor {

namespace {
int lowest_bit(unsigned bits) {
    for (int i = 0; i < 8; ++i)
        if (bits & (1u << i)) return i;
    return -1;
}
}  // namespace

std::uint8_t Pic8259::port_read(std::uint16_t offset) {
    if (offset == 1) return imr_;
    return readIsr_ ? isr_ : irr_;
}

void Pic8259::port_write(std::uint16_t offset, std::uint8_t value) {
    if (offset == 0) {
        // Levels in inputs_ survive this, so a line that is already high makes no new request
        // through set_input until it has dropped.
        if (value & 0x10) {  // ICW1: start of initialisation
            irr_ = isr_ = 0;
            imr_ = 0;
            readIsr_ = false;
            expectIcw4_ = value & 0x01;
            single_ = value & 0x02;
            initStep_ = 2;
        } else if ((value & 0x18) == 0x08) {  // OCW3
            if (value & 0x02) readIsr_ = value & 0x01;
        } else {  // OCW2
            const int op = value >> 5;
            if (op == 1 || op == 5) {  // non-specific EOI (5 = rotate; priority stays fixed here)
                // The lowest set bit is the highest priority in service: with isr_ at 0x24, level
                // 2 ends and 0x20 stays.
                const int level = lowest_bit(isr_);
                if (level >= 0) isr_ &= static_cast<std::uint8_t>(~(1u << level));
            } else if (op == 3 || op == 7) {  // specific EOI
                isr_ &= static_cast<std::uint8_t>(~(1u << (value & 7)));
            }
        }
        changed();
        return;
    }
    // initStep_ is the number of the initialisation word expected next, 0 meaning that writes set
    // the mask. After 0x11 at offset 0 the steps run 2, 3, 4, 0; a single controller skips 3.
    switch (initStep_) {
    case 2:
        vectorBase_ = value & 0xF8;
        initStep_ = single_ ? (expectIcw4_ ? 4 : 0) : 3;
        break;
    case 3: initStep_ = expectIcw4_ ? 4 : 0; break;
    case 4: initStep_ = 0; break;
    default: imr_ = value; break;
    }
    changed();
}

void Pic8259::set_input(int line, bool high) {
    const auto bit = static_cast<std::uint8_t>(1u << line);
    const bool was = inputs_ & bit;
    if (high) {
        inputs_ |= bit;
        if (!was) irr_ |= bit;
    } else {
        inputs_ &= static_cast<std::uint8_t>(~bit);
        // A request not yet acknowledged is withdrawn with its line; a level already in service
        // stays until its EOI.
        irr_ &= static_cast<std::uint8_t>(~bit);
    }
    if (was != high) changed();
}

// Latches a request even if the input is already high, which set_input would not do.
void Pic8259::raise_edge(int line) {
    const auto bit = static_cast<std::uint8_t>(1u << line);
    inputs_ |= bit;
    irr_ |= bit;
    changed();
}

int Pic8259::acknowledge() {
    const int level = pending();
    if (level < 0) return -1;
    const auto bit = static_cast<std::uint8_t>(1u << level);
    irr_ &= static_cast<std::uint8_t>(~bit);
    isr_ |= bit;
    changed();
    return level;
}

PicPair::PicPair(PicLayout layout) : layout_(layout) {
    master_.set_vector_base(0x08);
    slave_.set_vector_base(0x70);
    if (dual()) slave_.on_change(&PicPair::cascade_changed, this);
}

// Runs on each slave change, so master input 2 is high just while the slave has something pending.
void PicPair::cascade_changed(void* self) {
    auto* pair = static_cast<PicPair*>(self);
    pair->master_.set_input(2, pair->slave_.pending() >= 0);
}

void PicPair::install(PortBus& bus) {
    masterPorts_ = bus.claim(0x20, 2, master_);
    if (dual()) slavePorts_ = bus.claim(0xA0, 2, slave_);
}

// Gives a device its own bit in the irq's level mask, distinct for the first 32 sources of that
// irq.
std::uint32_t PicPair::new_source(int irq) {
    if (irq < 0 || irq > 15) return 0;
    const std::uint32_t bit = 1u << (nextSource_[irq]++ % 32);
    return bit;
}

void PicPair::set_irq(int irq, bool high, std::uint32_t source) {
    if (irq < 0 || irq > 15) return;
    if (dual() && irq == 2) return;  // the cascade input is not on the bus
    if (!dual() && irq >= 8) return;
    Pic8259& pic = irq < 8 ? master_ : slave_;
    const int input = irq & 7;
    const bool sourceWasHigh = levels_[irq] & source;
    if (high)
        levels_[irq] |= source;
    else
        levels_[irq] &= ~source;
    // A second device going high on a shared line still gets its own request. The input falls only
    // when the last holder lets go: with sources 1 and 2 high, dropping 1 leaves the mask at 2 and
    // the line up.
    if (high && !sourceWasHigh)
        pic.raise_edge(input);
    else if (!high && levels_[irq] == 0)
        pic.set_input(input, false);
}

int PicPair::acknowledge() {
    // The master goes first, because the slave's acknowledge can lower input 2 and so clear the
    // master's request before it is taken. With the initial bases, IRQ 10 is master level 2, then
    // slave level 2, giving vector 0x72.
    const int level = master_.acknowledge();
    if (level < 0) return -1;
    if (dual() && level == 2) {
        const int slaveLevel = slave_.acknowledge();
        // A request withdrawn between the two INTA cycles gives the spurious level 7.
        return slave_.vector_base() + (slaveLevel < 0 ? 7 : slaveLevel);
    }
    return master_.vector_base() + level;
}

}  // namespace vantor
