/*
 * Keeps the list of claimed port ranges and passes ownership of a claim between PortClaim objects,
 * whose release takes the range out again by its base.
 */
#include "pc/port_bus.h"

#include <algorithm>
#include <stdexcept>

namespace vantor {

PortClaim& PortClaim::operator=(PortClaim&& other) noexcept {
    if (this != &other) {
        release();
        bus_ = other.bus_;
        base_ = other.base_;
        // An emptied source has nothing to release, so its destructor leaves the range claimed
        // here.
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
    // The cache is a copy and would still lead to the removed device; a count of 0 makes find()
    // miss it.
    last_ = Range{};
}

const PortBus::Range* PortBus::find_claimed(std::uint16_t port) const {
    for (const Range& r : ranges_) {
        if (port >= r.base && port < r.base + r.count) {
            last_ = r;
            return &last_;
        }
    }
    return nullptr;
}

}  // namespace vantor
