// The Standard MIDI File image: header, conductor chunk, track chunks and delta times.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "smf_image.h"
#include "song.h"
#include "song_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The builder gets a full-size buffer and its return value is the image length, so the resize
// leaves just the bytes it reports as written and a comparison also catches a wrong length.
Bytes export_of(const Song& s) {
    Bytes buffer(FILE_BUFFER_SIZE);
    const int total = build_smf_image(s, buffer.data(), FILE_BUFFER_SIZE);
    buffer.resize(static_cast<std::size_t>(total));
    return buffer;
}

// Copies the bytes to the start of the track and turns on its data flag. Nothing checks the size,
// so a stream must fit in the track's array. The measure count is left as it was, and a test that
// wants the flag off has to clear it after this call.
void set_stream(Song& s, int t, const Bytes& stream) {
    std::memcpy(s.trackStream[t], stream.data(), stream.size());
    s.streamLength[t] = static_cast<std::uint16_t>(stream.size());
    s.hasData[t] = 1;
}

// The events of the first track chunk after the conductor, without its head.
Bytes first_track_events(const Bytes& file) {
    EXPECT_GE(file.size(), 49u);
    // 41 is the 14-byte header plus the conductor chunk, an 8-byte head and 19 bytes of events.
    // The conductor has the same size for any signature and tempo, so the offset is fixed.
    EXPECT_EQ(std::memcmp(file.data() + 41, "MTrk", 4), 0);
    const std::size_t length = (std::size_t{file[45]} << 24) | (std::size_t{file[46]} << 16) |
                               (std::size_t{file[47]} << 8) | file[48];
    // Equality holds only when this chunk is the last one, so the helper suits songs with a single
    // track of data.
    EXPECT_EQ(file.size(), 49 + length);
    return {file.begin() + 49, file.end()};
}

}  // namespace

TEST(MidiExportImage, NewSongIsHeaderAndConductorOnly) {
    new_song();
    // Format 1, one chunk, 0x78 = 120 ticks a quarter note. The chunk length 0x13 is 8 bytes of
    // signature, 7 of tempo and 4 of end-of-track.
    const Bytes expected = {0x4D, 0x54, 0x68, 0x64, 0,    0,    0,    6,    0,    1,    0,
                            1,    0,    0x78, 0x4D, 0x54, 0x72, 0x6B, 0,    0,    0,    0x13,
                            0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x51,
                            0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(export_of(song), expected);
    EXPECT_EQ(record_bytes(static_cast<int>(expected.size())), 128);
}

TEST(MidiExportImage, SignatureAndTempoTable) {
    struct Case {
        int beats, unit, tempo;
        Bytes signature, tempoBytes;
    };
    // The signature bytes are the beats, the power of two of the unit (8 gives 3), the MIDI clocks
    // in a beat (96 / unit, so 12 for an eighth) and 8. The tempo is 60 000 000 / tempo in
    // microseconds, high byte first: 120 gives 500 000 = 07 A1 20.
    const Case cases[] = {
        {3, 8, 120, {0x03, 0x03, 0x0C, 0x08}, {0x07, 0xA1, 0x20}},
        {4, 4, 100, {0x04, 0x02, 0x18, 0x08}, {0x09, 0x27, 0xC0}},
        {2, 2, 8, {0x02, 0x01, 0x30, 0x08}, {0x72, 0x70, 0xE0}},     // 7 500 000
        {16, 4, 240, {0x10, 0x02, 0x18, 0x08}, {0x03, 0xD0, 0x90}},  // 250 000
        {7, 8, 233, {0x07, 0x03, 0x0C, 0x08}, {0x03, 0xED, 0xE6}},   // 257 510.7, rounded down
    };
    for (const Case& c : cases) {
        new_song();
        song.beatsPerMeasure = static_cast<std::uint8_t>(c.beats);
        song.beatUnit = static_cast<std::uint8_t>(c.unit);
        song.tempo = static_cast<std::uint8_t>(c.tempo);
        const Bytes file = export_of(song);
        // The conductor's events start at byte 22. Four bytes of delta, FF, type and length come
        // before the signature data at 26, and four more before the tempo data at 34.
        EXPECT_EQ(Bytes(file.begin() + 26, file.begin() + 30), c.signature)
            << c.beats << "/" << c.unit;
        EXPECT_EQ(Bytes(file.begin() + 34, file.begin() + 37), c.tempoBytes) << c.tempo;
    }
}

TEST(MidiExportImage, MeasureEndsFoldIntoTheNextDelta) {
    struct Case {
        const char* what;
        Bytes stream, events;
    };
    // Position decides what F8 means: in place of a timing byte it adds 240 clocks, after a timing
    // byte it is a mark without an event. So F8 F8 F8 14 gives 3 * 240 + 20 = 740, while 10 F8 05
    // gives 0x10 + 0x05 = 0x15. Time left over when the data ends is dropped, and end-of-track has
    // delta 0. In the malformed streams the events already converted stay, and nothing of the bad
    // event is written, not even its delta.
    const Case cases[] = {
        {"note on and off, measure end and data end dropped",
         {0x00, 0x90, 0x3C, 0x40, 0x78, 0x90, 0x3C, 0x00, 0x00, 0xF9, 0x00, 0xFC},
         {0x00, 0x90, 0x3C, 0x40, 0x78, 0x90, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
        {"three overflows and 20: delta 740",
         {0xF8, 0xF8, 0xF8, 0x14, 0x90, 0x40, 0x50, 0x00, 0xFC},
         {0x85, 0x64, 0x90, 0x40, 0x50, 0x00, 0xFF, 0x2F, 0x00}},
        {"a measure end right before an event adds its time",
         {0x10, 0xC3, 0x05, 0x70, 0xF9, 0x08, 0x80, 0x3C, 0x00, 0x30, 0xFC},
         {0x10, 0xC3, 0x05, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
        {"a no-operation mark keeps its time too",
         {0x10, 0xF8, 0x05, 0xD2, 0x11, 0x00, 0xFC},
         {0x15, 0xD2, 0x11, 0x00, 0xFF, 0x2F, 0x00}},
        {"the overflow after the last event is not kept",
         {0x00, 0xE1, 0x00, 0x40, 0xF8, 0x00, 0xF9, 0x20, 0xFC},
         {0x00, 0xE1, 0x00, 0x40, 0x00, 0xFF, 0x2F, 0x00}},
        {"a status byte where a timing byte belongs ends the chunk",
         {0x00, 0x90, 0x3C, 0x40, 0x90, 0x3C, 0x00, 0x00, 0xFC},
         {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}},
        {"a data byte above 127 ends the chunk",
         {0x00, 0x90, 0x3C, 0x40, 0x00, 0x90, 0xBC, 0x00, 0x00, 0xFC},
         {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}},
        {"running status (a data byte after the timing byte) ends the chunk",
         {0x00, 0x90, 0x3C, 0x40, 0x05, 0x3C, 0x00, 0x00, 0xFC},
         {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}},
    };
    for (const Case& c : cases) {
        new_song();
        set_stream(song, 1, c.stream);
        EXPECT_EQ(first_track_events(export_of(song)), c.events) << c.what;
    }
}

TEST(MidiExportImage, RestOf20000ClocksIsThreeBytes) {
    new_song();
    // 83 overflows of 240 clocks and a timing byte of 80 make 19 920 + 80 = 20 000, which needs
    // three bytes as a delta.
    Bytes stream(83, MARK_OVERFLOW);
    const Bytes tail = {80, 0x90, 0x3C, 0x40, 0x00, 0xFC};
    stream.insert(stream.end(), tail.begin(), tail.end());
    set_stream(song, 1, stream);
    const Bytes expected = {0x81, 0x9C, 0x20, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(first_track_events(export_of(song)), expected);
}

TEST(MidiExportImage, VariableLengthQuantities) {
    // Seven bits a byte, high group first, with the top bit set on all but the last: 740 = 5 * 128
    // + 100 gives 85 64. The values sit on both sides of each length change, and 0x0FFFFFFF is the
    // largest that fits in four bytes.
    const struct {
        std::uint32_t value;
        Bytes bytes;
    } cases[] = {{0, {0x00}},
                 {127, {0x7F}},
                 {128, {0x81, 0x00}},
                 {740, {0x85, 0x64}},
                 {16383, {0xFF, 0x7F}},
                 {16384, {0x81, 0x80, 0x00}},
                 {20000, {0x81, 0x9C, 0x20}},
                 {2097151, {0xFF, 0xFF, 0x7F}},
                 {2097152, {0x81, 0x80, 0x80, 0x00}},
                 {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const auto& c : cases) {
        std::uint8_t out[4] = {};
        const int n = put_variable_length(c.value, out);
        EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.value;
    }
}

TEST(MidiExportImage, OnlyTracksWithDataGetChunksInTrackOrder) {
    new_song();
    // Filled out of order, so the expected 2 before 4 shows that chunks follow the track number.
    set_stream(song, 4, {0x00, 0x94, 0x40, 0x40, 0x00, 0xFC});
    set_stream(song, 2, {0x00, 0x92, 0x30, 0x40, 0x00, 0xFC});
    set_stream(song, 3, {0x00, 0x93, 0x30, 0x40, 0x00, 0xFC});
    song.hasData[3] = 0;  // bytes without the flag get no chunk
    song.playOn[2] = 0;   // and the playback settings change nothing
    // Channel and transposition are playback settings: the exported event must still have status
    // 0x94 and note 0x40.
    song.channelizeOn[4] = 1;
    song.channel[4] = 9;
    song.transposeOn[4] = 1;
    song.transposeBy[4] = 12;
    const Bytes file = export_of(song);
    EXPECT_EQ(file[10], 0);
    // The count includes the conductor: 1 + tracks 2 and 4.
    EXPECT_EQ(file[11], 3);
    const Bytes chunk = {0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 8};
    // The first 41 bytes come from the output itself, so this comparison tests only what follows
    // them; the chunk count was checked just above.
    Bytes expected(file.begin(), file.begin() + 41);
    for (const Bytes& event : {Bytes{0x00, 0x92, 0x30, 0x40}, Bytes{0x00, 0x94, 0x40, 0x40}}) {
        expected.insert(expected.end(), chunk.begin(), chunk.end());
        expected.insert(expected.end(), event.begin(), event.end());
        expected.insert(expected.end(), {0x00, 0xFF, 0x2F, 0x00});
    }
    EXPECT_EQ(file, expected);
}

TEST(MidiExportImage, ConversionNeverWritesPastTheBuffer) {
    // Four full tracks of one-clock program changes fill most of the buffer; a buffer that is
    // too small for them ends the last chunks early, each still closed.
    new_song();
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        Bytes stream;
        // Two bytes stay free for the closing 00 FC. The timing byte 0xEF is 239 clocks, which
        // takes two bytes as a delta (81 6F), so each three-byte event grows to four in the file.
        while (stream.size() + 3 <= STREAM_SIZE - 2)
            stream.insert(stream.end(), {0xEF, 0xC0, 0x01});
        stream.insert(stream.end(), {0x00, 0xFC});
        set_stream(song, t, stream);
    }
    // The 16 extra bytes lie beyond the size given to the builder; a changed 0x5A there means it
    // wrote past its limit.
    Bytes full(FILE_BUFFER_SIZE + 16, 0x5A);
    const int total = build_smf_image(song, full.data(), FILE_BUFFER_SIZE);
    EXPECT_LE(total, FILE_BUFFER_SIZE);
    EXPECT_EQ(full[11], 5);
    for (std::size_t i = FILE_BUFFER_SIZE; i < full.size(); ++i) ASSERT_EQ(full[i], 0x5A);

    const int small = 20000;
    Bytes cut(small + 16, 0x5A);
    const int cutTotal = build_smf_image(song, cut.data(), small);
    EXPECT_LE(cutTotal, small);
    for (std::size_t i = small; i < cut.size(); ++i) ASSERT_EQ(cut[i], 0x5A);
    // Walk the chunks: each is closed by its end-of-track event and the count matches.
    int at = 14, chunks = 0;
    while (at < cutTotal) {
        ASSERT_EQ(std::memcmp(cut.data() + at, "MTrk", 4), 0);
        // The low two bytes of the length are enough here, because no chunk in a 20 000-byte image
        // can reach 65 536.
        const int length = (cut[at + 6] << 8) | cut[at + 7];
        ASSERT_EQ(Bytes(cut.begin() + at + 8 + length - 4, cut.begin() + at + 8 + length),
                  (Bytes{0x00, 0xFF, 0x2F, 0x00}));
        at += 8 + length;
        ++chunks;
    }
    // Landing exactly on the total shows that no partial chunk or stray byte follows the last one.
    EXPECT_EQ(at, cutTotal);
    // The walk began at byte 14 and so counted the conductor, as the header does. The header's
    // count has to match the chunks present even when the buffer ran out.
    EXPECT_EQ(chunks, cut[11]);
}
