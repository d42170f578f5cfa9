#include "pc/bios.h"

#include <algorithm>

namespace vantor {

bool KeyboardBuffer::push(std::uint16_t keyWord) {
    if (full()) return false;
    slots_[tail_] = keyWord;
    tail_ = (tail_ + 1) % SLOTS;
    ++arrivals_;
    return true;
}

std::uint16_t KeyboardBuffer::pop() {
    if (empty()) return 0;
    const std::uint16_t key = slots_[head_];
    head_ = (head_ + 1) % SLOTS;
    taken();
    return key;
}

std::uint32_t ticks_at(Nanos machineTime, Nanos startOfDayOffset) {
    // The timer chip counts 1193182 cycles a second and the BIOS ticks every 65536 of them:
    // count whole cycles exactly (seconds and the remainder apart, so nothing overflows).
    const Nanos sinceStart = machineTime + startOfDayOffset;
    const auto seconds = static_cast<std::uint64_t>(sinceStart / NS_PER_S);
    const auto rest = static_cast<std::uint64_t>(sinceStart % NS_PER_S);
    const std::uint64_t cycles = seconds * 1193182u + rest * 1193182u / 1'000'000'000u;
    return static_cast<std::uint32_t>((cycles / 65536u) % 0x1800B0u);
}

Nanos next_tick_at(Nanos machineTime, Nanos startOfDayOffset) {
    // The tick count changes where the cycle count reaches the next multiple of 65536: at the
    // first nanosecond whose whole cycles (as ticks_at counts them) reach that many, seconds
    // and the remainder apart again so nothing overflows.
    const Nanos sinceStart = machineTime + startOfDayOffset;
    const auto seconds = static_cast<std::uint64_t>(sinceStart / NS_PER_S);
    const auto rest = static_cast<std::uint64_t>(sinceStart % NS_PER_S);
    const std::uint64_t cycles = seconds * 1193182u + rest * 1193182u / 1'000'000'000u;
    const std::uint64_t next = (cycles / 65536u + 1) * 65536u;
    const std::uint64_t wholeSeconds = next / 1193182u, leftCycles = next % 1193182u;
    const std::uint64_t at =
        wholeSeconds * 1'000'000'000u + (leftCycles * 1'000'000'000u + 1193182u - 1) / 1193182u;
    return static_cast<Nanos>(at) - startOfDayOffset;
}

bool Bios::system_config(std::uint8_t* table, int size) const {
    if (!twoControllers) return false;  // an XT BIOS answers with carry set
    const std::uint8_t at[10] = {8, 0, 0xFC, 0x01, 0x00, 0x70, 0, 0, 0, 0};  // bit 6: slave 8259
    std::copy_n(at, std::min(size, 10), table);
    return true;
}

}  // namespace vantor
