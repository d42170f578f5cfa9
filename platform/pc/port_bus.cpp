#include "pc/port_bus.h"

#include <algorithm>
#include <stdexcept>

namespace vantor {

PortClaim& PortClaim::operator=(PortClaim&& other) noexcept {
    if (this != &other) {
        release();
        bus_ = other.bus_;
        base_ = other.base_;
        other.bus_ = nullptr;
    }
    return *this;
}

void PortClaim::release() {
    if (bus_) bus_->release(base_);
    bus_ = nullptr;
}

PortClaim PortBus::claim(std::uint16_t base, std::uint16_t count, PortDevice& device) {
    for (const Range& r : ranges_) {
        if (base < r.base + r.count && r.base < base + count)
            throw std::logic_error("two devices claim the same I/O ports");
    }
    ranges_.push_back({base, count, &device});
    return PortClaim(this, base);
}

void PortBus::release(std::uint16_t base) {
    ranges_.erase(std::remove_if(ranges_.begin(), ranges_.end(),
                                 [base](const Range& r) { return r.base == base; }),
                  ranges_.end());
}

const PortBus::Range* PortBus::find(std::uint16_t port) const {
    // Programs mostly poll one port over and over: look at the last range found first.
    if (last_ < ranges_.size()) {
        const Range& r = ranges_[last_];
        if (port >= r.base && port < r.base + r.count) return &r;
    }
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const Range& r = ranges_[i];
        if (port >= r.base && port < r.base + r.count) {
            last_ = i;
            return &r;
        }
    }
    return nullptr;
}

std::uint8_t PortBus::read(std::uint16_t port) const {
    const Range* r = find(port);
    return r ? r->device->port_read(static_cast<std::uint16_t>(port - r->base)) : UNCLAIMED_READ;
}

void PortBus::write(std::uint16_t port, std::uint8_t value) const {
    if (const Range* r = find(port))
        r->device->port_write(static_cast<std::uint16_t>(port - r->base), value);
}

}  // namespace vantor
