// Machine time: one integer clock in nanoseconds, shared by every device.
#pragma once
#include <cstdint>
#include <limits>

namespace vantor {

using Nanos = std::int64_t;

inline constexpr Nanos NS_PER_US = 1'000;
inline constexpr Nanos NS_PER_MS = 1'000'000;
inline constexpr Nanos NS_PER_S = 1'000'000'000;
inline constexpr Nanos NEVER = std::numeric_limits<Nanos>::max();

// What each platform call costs in machine time, as it cost on a 386-class PC with an ISA bus.
inline constexpr Nanos PORT_ACCESS_COST = 1 * NS_PER_US;   // one ISA bus cycle
inline constexpr Nanos CPU_HALT_COST = 1 * NS_PER_US;      // HLT and the wake from it
inline constexpr Nanos BIOS_CALL_COST = 15 * NS_PER_US;    // INT 16h keyboard check and the like
inline constexpr Nanos DOS_CALL_COST = 20 * NS_PER_US;     // INT 21h services
inline constexpr Nanos CONSOLE_CHAR_COST = 5 * NS_PER_US;  // one character through the console

}  // namespace vantor
