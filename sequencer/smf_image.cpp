#include "smf_image.h"

#include <cstring>

namespace {

constexpr std::uint8_t END_OF_TRACK[] = {0x00, 0xFF, 0x2F, 0x00};
constexpr int CHUNK_HEAD_SIZE = 8;    // "MTrk" and the 32-bit length
constexpr int LARGEST_EVENT = 4 + 3;  // a delta of up to four bytes and a three-byte message
constexpr std::uint32_t MICROSECONDS_PER_MINUTE = 60000000;

void put_u16(std::uint8_t* at, unsigned value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

void put_u32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The signature's denominator as a power of two: 2 -> 1, 8 -> 3, anything else as a quarter.
std::uint8_t beat_unit_power(std::uint8_t beatUnit) {
    if (beatUnit == 2) return 1;
    if (beatUnit == 8) return 3;
    return 2;
}

}  // namespace

int put_variable_length(std::uint32_t value, std::uint8_t* out) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(groups[count - 1 - i] | (i < count - 1 ? 0x80 : 0x00));
    return count;
}

int write_track_chunk(const Song& from, int t, std::uint8_t* buffer, int at, int capacity) {
    if (at + CHUNK_HEAD_SIZE + static_cast<int>(sizeof END_OF_TRACK) > capacity) return at;
    const int chunkStart = at;
    std::memcpy(buffer + at, "MTrk", 4);
    at += CHUNK_HEAD_SIZE;

    const std::uint8_t* stream = from.trackStream[t];
    std::uint32_t delta = 0;
    int i = 1;  // 1-based, as streams are counted
    while (i <= STREAM_SIZE) {
        const std::uint8_t b = stream[i - 1];
        if (b == MARK_OVERFLOW) {
            delta += CLOCKS_PER_OVERFLOW;
            i += 1;
            continue;
        }
        if (b > MAX_TIMING_BYTE || i + 1 > STREAM_SIZE) break;
        const std::uint8_t next = stream[i];
        if (next == MARK_DATA_END) break;
        delta += b;
        // A measure end, or a no-operation mark, writes nothing: its time goes into the next
        // event's delta.
        if (next == MARK_MEASURE_END || next == MARK_OVERFLOW) {
            i += 2;
            continue;
        }
        if (next < 0x80 || next > 0xEF) break;
        const int dataCount = channel_data_count(next);
        if (i + 1 + dataCount > STREAM_SIZE) break;
        bool dataGood = true;
        for (int d = 0; d < dataCount; ++d) dataGood = dataGood && stream[i + 1 + d] < 0x80;
        if (!dataGood) break;
        // Room for this event and the end-of-track event after it, or the chunk ends here.
        if (at + LARGEST_EVENT + static_cast<int>(sizeof END_OF_TRACK) > capacity) break;
        at += put_variable_length(delta, buffer + at);
        std::memcpy(buffer + at, stream + i, static_cast<std::size_t>(1 + dataCount));
        at += 1 + dataCount;
        delta = 0;
        i += 2 + dataCount;
    }
    // The time from the last event to the data end is not kept.
    std::memcpy(buffer + at, END_OF_TRACK, sizeof END_OF_TRACK);
    at += sizeof END_OF_TRACK;
    put_u32(buffer + chunkStart + 4, static_cast<std::uint32_t>(at - chunkStart - CHUNK_HEAD_SIZE));
    return at;
}

int build_smf_image(const Song& from, std::uint8_t* buffer, int capacity) {
    std::memset(buffer, 0, static_cast<std::size_t>(capacity));
    std::memcpy(buffer + 0, "MThd", 4);
    put_u32(buffer + 4, 6);
    put_u16(buffer + 8, 1);  // format 1: tracks that play together
    put_u16(buffer + 12, CLOCKS_PER_QUARTER);

    std::uint8_t* conductor = buffer + 14;
    std::memcpy(conductor, "MTrk", 4);
    put_u32(conductor + 4, 19);
    const std::uint8_t beatUnit = from.beatUnit == 0 ? 4 : from.beatUnit;
    const std::uint8_t signature[] = {0x00,
                                      0xFF,
                                      0x58,
                                      0x04,
                                      from.beatsPerMeasure,
                                      beat_unit_power(from.beatUnit),
                                      static_cast<std::uint8_t>(96 / beatUnit),
                                      0x08};
    std::memcpy(conductor + 8, signature, sizeof signature);
    // A loaded file's tempo is not range-checked: keep a tempo of 0-3 from dividing by zero or
    // overflowing the 24-bit field.
    std::uint32_t microseconds = MICROSECONDS_PER_MINUTE / (from.tempo == 0 ? 1 : from.tempo);
    if (microseconds > 0xFFFFFF) microseconds = 0xFFFFFF;
    const std::uint8_t tempo[] = {0x00,
                                  0xFF,
                                  0x51,
                                  0x03,
                                  static_cast<std::uint8_t>(microseconds >> 16),
                                  static_cast<std::uint8_t>(microseconds >> 8),
                                  static_cast<std::uint8_t>(microseconds)};
    std::memcpy(conductor + 16, tempo, sizeof tempo);
    std::memcpy(conductor + 23, END_OF_TRACK, sizeof END_OF_TRACK);

    int at = SMF_HEADER_AND_CONDUCTOR_SIZE;
    int chunks = 1;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        if (!from.hasData[t]) continue;
        const int end = write_track_chunk(from, t, buffer, at, capacity);
        if (end == at) break;  // no room for even an empty chunk
        at = end;
        ++chunks;
    }
    put_u16(buffer + 10, static_cast<unsigned>(chunks));
    return at;
}
