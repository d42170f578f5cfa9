// The ISA I/O port space. Devices see offsets from their base; the bus owns the address.
#pragma once
#include <cstdint>
#include <vector>

namespace vantor {

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual std::uint8_t port_read(std::uint16_t offset) = 0;
    virtual void port_write(std::uint16_t offset, std::uint8_t value) = 0;
    // True when reading the port changes nothing (a status register): a wait of such reads
    // then finds the same value until the device's next event or a write.
    [[nodiscard]] virtual bool read_has_no_effect(std::uint16_t /*offset*/) const { return false; }
};

class PortBus;

// Holds a range of ports for a device; releases it when destroyed.
class PortClaim {
public:
    PortClaim() = default;
    PortClaim(PortBus* bus, std::uint16_t base) : bus_(bus), base_(base) {}
    PortClaim(PortClaim&& other) noexcept { *this = std::move(other); }
    PortClaim& operator=(PortClaim&& other) noexcept;
    ~PortClaim() { release(); }
    void release();

private:
    PortBus* bus_ = nullptr;
    std::uint16_t base_ = 0;
};

class PortBus {
public:
    static constexpr std::uint8_t UNCLAIMED_READ = 0xFF;

    // Throws std::logic_error when the range overlaps a claimed one (a configuration fault).
    [[nodiscard]] PortClaim claim(std::uint16_t base, std::uint16_t count, PortDevice& device);
    // Inline: a driver's wait is a loop of status reads, each a platform call of its own.
    [[nodiscard]] std::uint8_t read(std::uint16_t port) const {
        const Range* r = find(port);
        return r ? r->device->port_read(static_cast<std::uint16_t>(port - r->base))
                 : UNCLAIMED_READ;
    }
    // An unclaimed port reads 0xFF whatever happens.
    [[nodiscard]] bool read_has_no_effect(std::uint16_t port) const {
        const Range* r = find(port);
        return !r || r->device->read_has_no_effect(static_cast<std::uint16_t>(port - r->base));
    }
    void write(std::uint16_t port, std::uint8_t value) const {
        if (const Range* r = find(port))
            r->device->port_write(static_cast<std::uint16_t>(port - r->base), value);
    }

private:
    friend class PortClaim;
    struct Range {
        std::uint16_t base = 0;
        std::uint16_t count = 0;
        PortDevice* device = nullptr;
    };
    void release(std::uint16_t base);
    // Programs mostly poll one port over and over: the last range found is looked at first.
    const Range* find(std::uint16_t port) const {
        if (static_cast<unsigned>(port - last_.base) < last_.count) return &last_;
        return find_claimed(port);
    }
    const Range* find_claimed(std::uint16_t port) const;
    std::vector<Range> ranges_;
    mutable Range last_;  // a copy of the last range found; empty after a release
};

}  // namespace vantor
