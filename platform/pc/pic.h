// The 8259 programmable interrupt controllers: one on an XT, a master and a cascaded slave
// on an AT (the slave's output drives the master's line 2).
#pragma once
#include <array>
#include <bit>
#include <cstdint>

#include "pc/port_bus.h"

namespace vantor {

// One 8259. The device sees offset 0 (command: OCW2/OCW3, ICW1) and 1 (mask, ICW2-4).
// A rising input sets the request bit whether or not the line is masked; an input that drops
// before the CPU acknowledged it withdraws the request, as the ISA cards' level outputs do.
class Pic8259 final : public PortDevice {
public:
    std::uint8_t port_read(std::uint16_t offset) override;
    void port_write(std::uint16_t offset, std::uint8_t value) override;

    void set_input(int line, bool high);
    // A rising edge from one of several devices on the line: a new request even while another
    // device holds the line high.
    void raise_edge(int line);
    // The level to acknowledge next: the highest-priority unmasked request above every level
    // in service, or -1.
    [[nodiscard]] int pending() const {
        const unsigned request = irr_ & static_cast<std::uint8_t>(~imr_);
        if (request == 0) return -1;
        const int level = std::countr_zero(request);
        return isr_ != 0 && std::countr_zero(static_cast<unsigned>(isr_)) <= level ? -1 : level;
    }
    // INTA: moves the request to in-service and returns its level (must be pending()).
    int acknowledge();

    [[nodiscard]] std::uint8_t irr() const { return irr_; }
    [[nodiscard]] std::uint8_t isr() const { return isr_; }
    [[nodiscard]] std::uint8_t imr() const { return imr_; }
    void set_imr(std::uint8_t mask) {
        imr_ = mask;
        changed();
    }
    [[nodiscard]] std::uint8_t vector_base() const { return vectorBase_; }
    void set_vector_base(std::uint8_t base) { vectorBase_ = base; }

    // Called after every change that may move the controller's output (for the cascade).
    void on_change(void (*notify)(void*), void* context) {
        notify_ = notify;
        notifyContext_ = context;
    }

private:
    void changed() {
        if (notify_) notify_(notifyContext_);
    }
    std::uint8_t irr_ = 0;
    std::uint8_t isr_ = 0;
    std::uint8_t imr_ = 0xFF;
    std::uint8_t inputs_ = 0;
    std::uint8_t vectorBase_ = 0x08;
    bool readIsr_ = false;  // last OCW3 chose the in-service register
    int initStep_ = 0;      // 0 = operating; 2..4 = expecting ICW2..ICW4
    bool expectIcw4_ = false;
    bool single_ = false;
    void (*notify_)(void*) = nullptr;
    void* notifyContext_ = nullptr;
};

enum class PicLayout {
    dual,
    single
};

class PicPair {
public:
    explicit PicPair(PicLayout layout);
    PicPair(const PicPair&) = delete;
    PicPair& operator=(const PicPair&) = delete;

    void install(PortBus& bus);  // ports 0x20/0x21, and 0xA0/0xA1 on an AT

    // IRQ 0-7 on the master; 8-15 on the slave of an AT. Several devices may drive one line
    // (`source` is the bit a line handed out): each device's rising edge is a request, and the
    // request is withdrawn only when every device has dropped its output.
    void set_irq(int irq, bool high, std::uint32_t source = 1);
    // A new output on `irq` for a device (IrqLine below). On an AT a card set to bus line 2
    // drives IRQ 9: pass bus_line_to_irq(line).
    std::uint32_t new_source(int irq);
    // The ISA bus's IRQ pin numbering: 2 is 9 on an AT.
    [[nodiscard]] int bus_line_to_irq(int busLine) const {
        return (dual() && busLine == 2) ? 9 : busLine;
    }

    // The vector the CPU would be interrupted with now, after INTA; -1 if nothing is pending.
    [[nodiscard]] bool pending() const { return master_.pending() >= 0; }
    int acknowledge();
    // Called after every change of what the CPU may be interrupted with: the master's requests,
    // mask or levels in service (the slave's reach it through the cascade).
    void on_change(void (*notify)(void*), void* context) { master_.on_change(notify, context); }

    [[nodiscard]] bool dual() const { return layout_ == PicLayout::dual; }
    Pic8259& master() { return master_; }
    Pic8259& slave() { return slave_; }
    const Pic8259& master() const { return master_; }
    const Pic8259& slave() const { return slave_; }

private:
    static void cascade_changed(void* self);
    PicLayout layout_;
    Pic8259 master_;
    Pic8259 slave_;
    std::array<std::uint32_t, 16> levels_{};  // per IRQ: the sources driving it high
    std::array<std::uint32_t, 16> nextSource_{};
    PortClaim masterPorts_;
    PortClaim slavePorts_;
};

// A device's interrupt output. Not connected (line -1) does nothing.
class IrqLine {
public:
    IrqLine() = default;
    IrqLine(PicPair* pics, int irq)
        : pics_(pics), irq_(irq), source_(pics ? pics->new_source(irq) : 0) {}
    void raise() {
        if (pics_ && irq_ >= 0) pics_->set_irq(irq_, true, source_);
    }
    void lower() {
        if (pics_ && irq_ >= 0) pics_->set_irq(irq_, false, source_);
    }
    [[nodiscard]] bool connected() const { return pics_ && irq_ >= 0; }
    [[nodiscard]] int irq() const { return irq_; }

private:
    PicPair* pics_ = nullptr;
    int irq_ = -1;
    std::uint32_t source_ = 0;
};

}  // namespace vantor
