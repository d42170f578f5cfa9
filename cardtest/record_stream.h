// The card's record stream as the record-and-playback test keeps it, and the answers to the
// card's track data requests when the stream is played back. Pure rules over a byte buffer.
//
// Stream format (the card's own): an event is either a timing overflow 0xF8 alone, or a timing
// byte (0x00-0xEF) followed by a MIDI message (status and data, or data alone under running
// status) or by a mark (0xFC all end closes the stream).
#pragma once
#include <cstdint>

inline constexpr std::uint16_t RECORD_SIZE = 16384;
inline constexpr std::uint8_t TIMING_OVERFLOW = 0xF8;
inline constexpr std::uint8_t ALL_END = 0xFC;

// Data bytes a status byte takes: two for notes, key pressure, controllers and pitch bend,
// one for program change and channel pressure, none for system bytes.
int status_data_count(std::uint8_t status);

// A recording into a buffer of RECORD_SIZE bytes. The last two bytes are kept back so that a
// recording that outgrows the buffer can still be closed with a timing byte and 0xFC: once an
// event no longer fits, the unfinished event is dropped, `full` is set and everything after is
// thrown away until record_close.
struct RecordBuffer {
    std::uint8_t* bytes = nullptr;  // RECORD_SIZE bytes, owned by the caller
    std::uint16_t length = 0;       // bytes stored, the closing 0xFC included once closed
    bool full = false;
    // Where the last complete event ends, and what the event being stored still needs.
    std::uint16_t eventStart = 0;
    enum class Expect : std::uint8_t {
        event,
        message,
        data
    } expect = Expect::event;
    int dataLeft = 0;
    int runningCount = 0;        // data bytes of the last status byte stored
    std::uint16_t closedAt = 0;  // length just after a stored timing byte + 0xFC, 0 = none
};

void record_append(RecordBuffer& record, std::uint8_t byte);
// Ends the stream with a timing byte and 0xFC unless the card's own closing pair is already
// the last thing stored (a recording cut short, or a card that never sent its 0xFC).
void record_close(RecordBuffer& record);

// Playback of a closed stream. Each track data request is answered by the next event; an
// event that would read past `length` is answered as the end of the track instead.
struct PlayCursor {
    std::uint16_t position = 0;
    int dataCount = 0;  // data bytes of the last status byte sent, for running status
};
struct PlayAnswer {
    std::uint8_t bytes[4] = {};
    int count = 0;
    bool ended = false;  // the answer closes the track (its last byte is 0xFC)
};
PlayAnswer play_next(const std::uint8_t* stream, std::uint16_t length, PlayCursor& cursor);
