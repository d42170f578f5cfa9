// The length of the record count-down in the card's clock-to-host messages.
#pragma once
#include <cstdint>

// The card sends one clock-to-host message every eighth note; the first only marks the start
// (the metronome is switched on then). The count-down is one whole measure of clicks, and the
// take starts on the beat after the last click: (beatsPerMeasure + 1) beats of eighths. With
// eighth-note beats the first beat's click falls on that first message, before the metronome
// is on, so one more beat is counted. The product is taken as an 8-bit value.
inline std::int16_t count_down_messages(int beatsPerMeasure, int beatUnit) {
    const int eighthsPerBeat = 8 / beatUnit;
    const int lead = eighthsPerBeat < 2 ? 2 : eighthsPerBeat;
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(eighthsPerBeat * beatsPerMeasure) +
                                     lead);
}
