// The dump receiver: collects the sync box's reply to a dump request, one byte at a time,
// into a buffer of its own. The map image is touched only by store_dump_reply, and only for a
// reply that ended with 0xF7, so a reply cut short never leaves half a map behind.
//
// A pure state machine: it knows no ticks and no card; get_map feeds it and keeps the time.
#pragma once
#include <cstdint>

#include "tempo_map.h"

// From offset 32 the image holds the message and its two end marks.
inline constexpr unsigned DUMP_CAPACITY = MAP_IMAGE_SIZE - TEMPO_MAP_AT - 2;  // 4062

enum DumpState : std::uint8_t {
    WAIT_START,  // bytes before the reply's 0xF0 are dropped
    IN_MESSAGE,  // storing until 0xF7
    DONE,        // the reply ended with 0xF7
    OVERFLOW,    // the reply was longer than DUMP_CAPACITY; nothing more is taken
};

struct DumpReceiver {
    DumpState state = WAIT_START;
    std::uint16_t length = 0;  // bytes stored, 0xF0 and 0xF7 included
    bool cut = false;          // a reply had begun and a status byte cut it off
    std::uint8_t bytes[DUMP_CAPACITY] = {};
};

void reset_dump(DumpReceiver* receiver);
// Takes one byte from MIDI IN and gives the state after it. Real-time bytes (0xF8-0xFF) may
// sit anywhere in a MIDI stream, also inside a System Exclusive message, and are not part of
// it: they are dropped in every state. Any other status byte inside the message ends it, as
// on MIDI: the bytes so far are dropped and `cut` is set; an 0xF0 starts the reply over, any
// other leaves the receiver waiting for an 0xF0. In DONE and OVERFLOW bytes are ignored.
DumpState take_dump_byte(DumpReceiver* receiver, std::uint8_t byte);
// In DONE, for a reply that is a whole tempo map message (whole_tempo_map_message): copies it
// to offset 32, sets mapEnd after it and writes the end marks; true. Otherwise nothing is
// touched; false.
bool store_dump_reply(const DumpReceiver& receiver);
