// Storing what the card sends while recording into the record buffer (slot 0), expanded so
// that the stream never holds running status.
#pragma once
#include <cstdint>

#include "song.h"

// A new take starts: forgets that an earlier take was cut at the buffer's end or closed.
void recorder_start_take();
// While the count-down runs, what the card passes on belongs at the take's first clock: it is
// stored in order with no time before it, so that measure 1 starts on the downbeat after the
// count-down.
void recorder_counting_down(bool on);
// The take holds its data end (the card's, or the one a cut take was closed with).
bool recorder_take_closed();
// A take has started and the card has not closed it yet: the record buffer holds what came so
// far, with no data end.
bool recorder_take_open();
// Closes a take that has no data end where it stands, in `target`'s record buffer: a
// no-operation timing byte and the data end after the last whole item (every item leaves room
// for them). The write index is then at the data end, as after the card's.
void close_take_in(Song& target);
// The same for the take being recorded, which counts as closed from then on.
void recorder_close_take();
// B = 0x00-0xEF: a timing byte; reads the rest of the item from the card and stores it.
void record_timed_item(std::uint8_t timingByte);
// A lone 0xF8 from the card: 240 clocks with no event.
void record_overflow();
// The take was cut at the end of the buffer (a measure too long for the room left).
bool recorder_take_cut();
