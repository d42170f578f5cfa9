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
    [[nodiscard]] std::uint8_t read(std::uint16_t port) const;
    void write(std::uint16_t port, std::uint8_t value) const;

private:
    friend class PortClaim;
    struct Range {
        std::uint16_t base;
        std::uint16_t count;
        PortDevice* device;
    };
    void release(std::uint16_t base);
    const Range* find(std::uint16_t port) const;
    std::vector<Range> ranges_;
    mutable std::size_t last_ = 0;
};

}  // namespace vantor
