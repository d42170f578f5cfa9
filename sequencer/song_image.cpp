/*
 * Converts the song to the bytes of a song file and back. Building and taking share byte_arrays
 * and the header offsets, so both directions use the same field order. An image must pass
 * check_song_image before take_song_image, which copies by the lengths in the image without
 * testing them again. Both walk the track streams with close_stream: the check on a scratch copy
 * to compare measure counts, the taking in the song itself, where a damaged stream is cut.
 */
#include "song_image.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace {

constexpr int SETTINGS_SIZE = 7;
constexpr int BYTE_ARRAYS = 8;  // playOn ... loopOn, five bytes each

// Written byte by byte, so the file is little-endian whatever the machine: 300 (0x012C) becomes 2C
// 01.
void put_word(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t get_word(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// The eight per-slot byte arrays in file order, for either direction.
template <typename SongRef>
auto byte_arrays(SongRef& s) {
    using Byte = std::conditional_t<std::is_const_v<SongRef>, const std::uint8_t, std::uint8_t>;
    // This order is the file format, and track_fields_good indexes by it too, so a change here
    // must be made there and makes existing files unreadable. The casts keep signed values bit for
    // bit: channel -1 is stored as 255. The channel array is number 4 and lands at 112 + 4 * 5 =
    // 132.
    return std::array<Byte*, BYTE_ARRAYS>{s.playOn,
                                          s.channelizeOn,
                                          s.transposeOn,
                                          s.velocityOn,
                                          reinterpret_cast<Byte*>(s.channel),
                                          reinterpret_cast<Byte*>(s.transposeBy),
                                          reinterpret_cast<Byte*>(s.velocityBy),
                                          s.loopOn};
}

bool is_flag(std::uint8_t b) { return b <= 1; }

// The per-slot fields, slot by slot, against what the table keys, the track operations and
// recording can give them.
bool track_fields_good(const std::uint8_t* image) {
    // Array a, slot t is at a * SLOT_COUNT + t: transposeBy of track 2 is 5 * 5 + 2 = 27, image
    // byte 139.
    const std::uint8_t* arrays = image + SONG_OFFSET_PLAY_ON;
    for (int t = 0; t < SLOT_COUNT; ++t) {
        const std::uint8_t playOn = arrays[0 * SLOT_COUNT + t];
        const std::uint8_t channelizeOn = arrays[1 * SLOT_COUNT + t];
        const std::uint8_t transposeOn = arrays[2 * SLOT_COUNT + t];
        const std::uint8_t velocityOn = arrays[3 * SLOT_COUNT + t];
        const auto channel = static_cast<std::int8_t>(arrays[4 * SLOT_COUNT + t]);
        const auto transposeBy = static_cast<std::int8_t>(arrays[5 * SLOT_COUNT + t]);
        const auto velocityBy = static_cast<std::int8_t>(arrays[6 * SLOT_COUNT + t]);
        const std::uint8_t loopOn = arrays[7 * SLOT_COUNT + t];
        const std::uint8_t hasData = image[SONG_OFFSET_HAS_DATA + t];
        if (!is_flag(playOn) || !is_flag(channelizeOn) || !is_flag(transposeOn) ||
            !is_flag(velocityOn) || !is_flag(loopOn) || !is_flag(hasData))
            return false;
        // Channelizing needs a real channel, but a channel kept while channelizing is off passes.
        if (channel < -1 || channel > 15 || (channelizeOn && channel < 0)) return false;
        if (transposeBy < -60 || transposeBy > 60) return false;
        if (velocityBy < -96 || velocityBy > 96) return false;
        // Covers the record slot as well, though its stream is not in the file. The minimum of 2
        // is the empty stream.
        const int length = get_word(image + SONG_OFFSET_STREAM_LENGTH + 2 * t);
        if (length < 2 || length > STREAM_SIZE) return false;
    }
    return true;
}

int stored_length(const Song& s, int t) {
    return s.streamLength[t] > STREAM_SIZE ? STREAM_SIZE : s.streamLength[t];
}

}  // namespace

// Subtracting 1 first keeps an exact multiple from gaining a record: 177 gives 256, and 256 stays
// 256. Zero still gives one record, since -1 / 128 is 0 in C++.
int record_bytes(int contentBytes) {
    return ((contentBytes - 1) / FILE_RECORD_SIZE + 1) * FILE_RECORD_SIZE;
}

int build_song_image(const Song& from, std::uint8_t* buffer) {
    std::memset(buffer, 0, FILE_BUFFER_SIZE);
    const std::uint8_t settings[SETTINGS_SIZE] = {
        from.tempo,      from.beatsPerMeasure, from.beatUnit, from.thruOn,
        from.realTimeOn, from.bendersOn,       from.midiSync};
    std::memcpy(buffer, settings, SETTINGS_SIZE);

    for (int t = 0; t < SLOT_COUNT; ++t) {
        std::uint8_t* field = buffer + SONG_OFFSET_NAMES + t * SONG_NAME_FIELD_SIZE;
        // The name is stored without a terminator: "Bass" becomes the byte 4, the four letters and
        // 16 zeros left from the clearing above.
        const std::size_t length = strnlen(from.trackName[t], TRACK_NAME_SIZE);
        field[0] = static_cast<std::uint8_t>(length);
        std::memcpy(field + 1, from.trackName[t], length);
    }

    const auto arrays = byte_arrays(from);
    for (int a = 0; a < BYTE_ARRAYS; ++a)
        std::memcpy(buffer + SONG_OFFSET_PLAY_ON + a * SLOT_COUNT, arrays[a], SLOT_COUNT);
    for (int t = 0; t < SLOT_COUNT; ++t) {
        put_word(buffer + SONG_OFFSET_MEASURE_COUNT + 2 * t, from.measureCount[t]);
        // A track's length is the limited one that the stream copy below also uses, so header and
        // streams agree. The record slot's is written as it stands because no stream bytes follow
        // for it.
        put_word(buffer + SONG_OFFSET_STREAM_LENGTH + 2 * t,
                 static_cast<std::uint16_t>(t == RECORD_SLOT ? from.streamLength[t]
                                                             : stored_length(from, t)));
    }
    std::memcpy(buffer + SONG_OFFSET_HAS_DATA, from.hasData, SLOT_COUNT);

    // Streams lie end to end with no separators, so a reader finds each one only by adding up the
    // lengths before it. Four empty tracks end at 177 + 4 * 2 = 185.
    int at = SONG_HEADER_SIZE;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        const int length = stored_length(from, t);
        std::memcpy(buffer + at, from.trackStream[t], static_cast<std::size_t>(length));
        at += length;
    }
    return at;
}

// Each check relies on earlier ones: the size test lets the header be read, and the stream lengths
// must be in range and add up within `size` before the last loop copies and walks the streams.
SongImageCheck check_song_image(const std::uint8_t* image, int size) {
    if (size > FILE_BUFFER_SIZE) return SONG_IMAGE_TOO_LONG;
    if (size < SONG_HEADER_SIZE) return SONG_IMAGE_SHORT_HEADER;
    for (int offset = 3; offset <= 6; ++offset)
        if (image[offset] > 1) return SONG_IMAGE_BAD_FLAG;
    // Tempo, beats and beat unit reach the card and divide: only what Options can set.
    const std::uint8_t tempo = image[0], beats = image[1], beatUnit = image[2];
    if (tempo < 8 || tempo > 240 || beats < 1 || beats > 16) return SONG_IMAGE_BAD_SETTING;
    if (beatUnit != 2 && beatUnit != 4 && beatUnit != 8) return SONG_IMAGE_BAD_SETTING;
    // A name longer than its field, or one that a zero would cut short in memory, could not
    // come back out the same.
    for (int t = 0; t < SLOT_COUNT; ++t) {
        const std::uint8_t* field = image + SONG_OFFSET_NAMES + t * SONG_NAME_FIELD_SIZE;
        if (field[0] > TRACK_NAME_SIZE) return SONG_IMAGE_BAD_NAME;
        // Comes after the length test, so the search cannot leave the name's own field.
        if (std::memchr(field + 1, 0, field[0]) != nullptr) return SONG_IMAGE_BAD_NAME;
    }
    long streamBytes = 0;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        const int length = get_word(image + SONG_OFFSET_STREAM_LENGTH + 2 * t);
        if (length > STREAM_SIZE) return SONG_IMAGE_STREAM_TOO_LONG;
        streamBytes += length;
    }
    // Not a test for equality, because files are padded to whole records: 185 content bytes arrive
    // as 256.
    if (SONG_HEADER_SIZE + streamBytes > size) return SONG_IMAGE_STREAMS_CUT;
    if (!track_fields_good(image)) return SONG_IMAGE_BAD_TRACK_FIELD;
    // A whole stream's measure count is its number of measure ends; a damaged one is cut on
    // loading and counted then.
    int at = SONG_HEADER_SIZE;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        // close_stream writes into the stream it cuts, and the image must stay unchanged for
        // take_song_image, so the walk runs on a copy. Being static, its 8400 bytes stay off the
        // stack, but the function is not reentrant.
        static std::uint8_t scratch[STREAM_SIZE];
        const int length = get_word(image + SONG_OFFSET_STREAM_LENGTH + 2 * t);
        std::memset(scratch, 0, sizeof scratch);
        std::memcpy(scratch, image + at, static_cast<std::size_t>(length));
        at += length;
        const StreamWalk walk = close_stream(scratch, length);
        if (walk.whole && walk.measures != get_word(image + SONG_OFFSET_MEASURE_COUNT + 2 * t))
            return SONG_IMAGE_BAD_TRACK_FIELD;
    }
    return SONG_IMAGE_OK;
}

int take_song_image(const std::uint8_t* image, Song& into) {
    // Nothing of an earlier song stays behind the new streams.
    for (int t = 0; t < SLOT_COUNT; ++t) {
        std::memset(into.trackStream[t], 0, STREAM_SIZE);
        into.trackStream[t][0] = 0x00;
        into.trackStream[t][1] = MARK_DATA_END;
    }
    into.tempo = image[0];
    into.beatsPerMeasure = image[1];
    into.beatUnit = image[2];
    into.thruOn = image[3];
    into.realTimeOn = image[4];
    into.bendersOn = image[5];
    into.midiSync = image[6];

    for (int t = 0; t < SLOT_COUNT; ++t) {
        const std::uint8_t* field = image + SONG_OFFSET_NAMES + t * SONG_NAME_FIELD_SIZE;
        // Clearing the whole array first supplies the terminator, which the file does not store.
        std::memset(into.trackName[t], 0, sizeof into.trackName[t]);
        std::memcpy(into.trackName[t], field + 1, field[0]);
    }
    const auto arrays = byte_arrays(into);
    for (int a = 0; a < BYTE_ARRAYS; ++a)
        std::memcpy(arrays[a], image + SONG_OFFSET_PLAY_ON + a * SLOT_COUNT, SLOT_COUNT);
    for (int t = 0; t < SLOT_COUNT; ++t) {
        into.measureCount[t] = get_word(image + SONG_OFFSET_MEASURE_COUNT + 2 * t);
        into.streamLength[t] = get_word(image + SONG_OFFSET_STREAM_LENGTH + 2 * t);
    }
    std::memcpy(into.hasData, image + SONG_OFFSET_HAS_DATA, SLOT_COUNT);

    int at = SONG_HEADER_SIZE;
    int cut = 0;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        const int length = into.streamLength[t];
        std::memcpy(into.trackStream[t], image + at, static_cast<std::size_t>(length));
        // Advances by the stored length, not the closed one, since the next stream begins where
        // the file put it.
        at += length;
        const StreamWalk walk = close_stream(into.trackStream[t], length);
        if (walk.whole) continue;
        cut |= 1 << (t - 1);
        // The closed length can exceed the stored one: 8 bytes of whole items without a data end
        // get the closing pair at indexes 9 and 10, so the length becomes 10.
        into.streamLength[t] = static_cast<std::uint16_t>(walk.length);
        into.measureCount[t] = static_cast<std::uint16_t>(walk.measures);
    }
    return cut;
}
