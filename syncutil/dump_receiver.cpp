// The dump receiver's states; see dump_receiver.h.
#include "dump_receiver.h"

#include <cstring>

namespace {

constexpr std::uint8_t SYSEX_START = 0xF0;
constexpr std::uint8_t SYSEX_END = 0xF7;
constexpr std::uint8_t FIRST_REAL_TIME = 0xF8;

}  // namespace

void reset_dump(DumpReceiver* receiver) {
    receiver->state = WAIT_START;
    receiver->length = 0;
    receiver->cut = false;
}

DumpState take_dump_byte(DumpReceiver* receiver, std::uint8_t byte) {
    if (byte >= FIRST_REAL_TIME) return receiver->state;
    switch (receiver->state) {
    case WAIT_START:
        if (byte == SYSEX_START) {
            receiver->bytes[0] = byte;
            receiver->length = 1;
            receiver->state = IN_MESSAGE;
        }
        break;
    case IN_MESSAGE:
        // Any other status byte ends the message on MIDI: an F0 begins a reply of its own,
        // anything else (a note merged in, say) leaves what came before as no reply at all.
        if ((byte & 0x80) != 0 && byte != SYSEX_END) {
            receiver->cut = true;
            receiver->length = 0;
            receiver->state = WAIT_START;
            if (byte == SYSEX_START) {
                receiver->bytes[0] = byte;
                receiver->length = 1;
                receiver->state = IN_MESSAGE;
            }
            break;
        }
        if (receiver->length == DUMP_CAPACITY) {
            receiver->state = OVERFLOW;
            break;
        }
        receiver->bytes[receiver->length++] = byte;
        if (byte == SYSEX_END) receiver->state = DONE;
        break;
    case DONE:
    case OVERFLOW: break;
    }
    return receiver->state;
}

bool store_dump_reply(const DumpReceiver& receiver) {
    if (receiver.state != DONE || !whole_tempo_map_message(receiver.bytes, receiver.length))
        return false;
    std::memcpy(mapImage + TEMPO_MAP_AT, receiver.bytes, receiver.length);
    mapEnd = static_cast<std::uint16_t>(TEMPO_MAP_AT + receiver.length);
    mapImage[mapEnd] = MESSAGE_END;
    mapImage[mapEnd + 1] = IMAGE_END;
    return true;
}
