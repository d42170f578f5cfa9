// The length of the record count-down in the card's clock-to-host messages.
#pragma once
#include <cstdint>

// (8 div beatUnit) x beatsPerMeasure, taken as an 8-bit value, plus 2: one measure of eighths
// and the first message, which only marks the start.
inline std::int16_t count_down_messages(int beatsPerMeasure, int beatUnit) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>((8 / beatUnit) * beatsPerMeasure) +
                                     2);
}
