// Storing what the card sends while recording into the record buffer (slot 0), expanded so
// that the stream never holds running status.
#pragma once
#include <cstdint>

// A new take starts: forgets that an earlier take was cut at the buffer's end.
void recorder_start_take();
// B = 0x00-0xEF: a timing byte; reads the rest of the item from the card and stores it.
void record_timed_item(std::uint8_t timingByte);
// A lone 0xF8 from the card: 240 clocks with no event.
void record_overflow();
// The take was cut at the end of the buffer (a measure too long for the room left).
bool recorder_take_cut();
