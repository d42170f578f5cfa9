// The song file image: the exact bytes Save writes, and what Open accepts and takes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "song.h"
#include "song_image.h"

namespace {

// The buffer is given its full size first because build_song_image is passed no size to stop at.
// It returns the bytes used, and record_bytes rounds that up to whole 128-byte records, so 185
// bytes used give a 256-byte file.
std::vector<std::uint8_t> image_of(const Song& s) {
    std::vector<std::uint8_t> buffer(FILE_BUFFER_SIZE);
    const int total = build_song_image(s, buffer.data());
    buffer.resize(static_cast<std::size_t>(record_bytes(total)));
    return buffer;
}

// A stream of `length` bytes that keeps the invariants: notes, a measure end, the data end.
void fill_stream(Song& s, int t, int length, std::uint8_t seed) {
    // The length must be at least 2, since the data end is written at length - 2 whatever came
    // before. From 4 bytes up the stream holds exactly one measure end; below that it holds none.
    std::uint8_t* out = s.trackStream[t];
    int i = 0;
    std::uint16_t measures = 0;
    // Stopping here leaves between 2 and 5 bytes ahead of the data end, so there is room for a
    // measure end. With length 500 the last note starts at 492 and bytes 496 and 497 stay free.
    while (i + 4 + 2 <= length - 2) {
        // The time byte stays below 0xF0 and the two bytes after the status below 0x80, so neither
        // can be mistaken for a mark or a status byte.
        out[i] = static_cast<std::uint8_t>((seed + i) % 0xF0);
        out[i + 1] = static_cast<std::uint8_t>(0x90 | (seed & 0x0F));
        out[i + 2] = static_cast<std::uint8_t>((seed + i) & 0x7F);
        out[i + 3] = static_cast<std::uint8_t>((seed * 3 + i) & 0x7F);
        i += 4;
    }
    // An overflow mark is a single byte, so it can fill a gap of any size, odd ones included.
    // Length 77 leaves bytes 72 to 74.
    while (i < length - 2) {  // fill what is left with overflow marks
        out[i++] = MARK_OVERFLOW;
    }
    // The last two filler bytes become the measure end. For length 77 these are bytes 73 and 74,
    // and the overflow mark at 72 stays.
    if (length >= 4 && out[length - 4] == MARK_OVERFLOW) {
        out[length - 4] = 0x10;
        out[length - 3] = MARK_MEASURE_END;
        ++measures;
    }
    out[length - 2] = 0x05;
    out[length - 1] = MARK_DATA_END;
    s.streamLength[t] = static_cast<std::uint16_t>(length);
    // The count has to agree with the measure ends in the stream: check_song_image refuses a
    // measure count of 1 on an empty stream.
    s.measureCount[t] = measures;
    s.hasData[t] = 1;
}

// This hands out the one global song, so a second call wipes what an earlier reference still
// points to. Keep a copy or an image of anything needed later.
Song& fresh_song() {
    new_song();
    return song;
}

}  // namespace

TEST(SongFileImage, NewSongIsTwoRecordsByteForByte) {
    const std::vector<std::uint8_t> file = image_of(fresh_song());
    ASSERT_EQ(file.size(), 256u);
    std::vector<std::uint8_t> expected(256, 0);
    const std::uint8_t settings[] = {100, 4, 4, 1, 0, 1, 0};
    std::memcpy(expected.data(), settings, sizeof settings);
    // Channels are signed bytes, one for each of the five slots; 255 is -1, no channel.
    for (int offset = 132; offset <= 136; ++offset) expected[offset] = 255;
    // These are the low bytes of five 16-bit stream lengths. An empty stream still counts 2 bytes
    // for its data end.
    for (int offset = 162; offset <= 170; offset += 2) expected[offset] = 2;
    // Only four streams follow the five lengths, because slot 0, the record buffer, has its fields
    // in the header but no stream in the file. The content ends at 177 + 8 = 185 and the rest of
    // the second record is zero.
    const std::uint8_t streams[] = {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC};
    std::memcpy(expected.data() + 177, streams, sizeof streams);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(file[i], expected[i]) << "offset " << i;
}

TEST(SongFileImage, StreamsFollowOneAnotherByTheirLengths) {
    Song& s = fresh_song();
    fill_stream(s, 3, 500, 7);
    const std::vector<std::uint8_t> file = image_of(s);
    EXPECT_EQ(file.size(), static_cast<std::size_t>(record_bytes(177 + 2 + 2 + 500 + 2)));
    // Lengths are stored low byte first, two bytes a slot, so track 3's is at 162 + 2 * 3. 500 is
    // 0x01F4, giving 0xF4 and then 0x01.
    EXPECT_EQ(file[162 + 6], 500 & 0xFF);
    EXPECT_EQ(file[162 + 7], 500 >> 8);
    // Tracks 1 and 2 are empty and take 2 bytes each, so track 3 starts at 177 + 4 = 181 and track
    // 4 at 181 + 500 = 681.
    EXPECT_EQ(std::memcmp(file.data() + 181, s.trackStream[3], 500), 0);
    EXPECT_EQ(file[681], 0x00);
    EXPECT_EQ(file[682], 0xFC);
    for (std::size_t i = 683; i < file.size(); ++i) EXPECT_EQ(file[i], 0) << i;
}

TEST(SongFileImage, LargestSongIs264Records) {
    Song& s = fresh_song();
    for (int t = 1; t <= TRACK_COUNT; ++t)
        fill_stream(s, t, STREAM_SIZE, static_cast<std::uint8_t>(t));
    // Four full streams of 8400 bytes after the header make 177 + 33600 = 33777 bytes, which round
    // up to 264 * 128 = 33792.
    EXPECT_EQ(image_of(s).size(), 33792u);
}

TEST(SongFileImage, EveryFieldAndStreamComesBackTheSame) {
    Song& s = fresh_song();
    s.tempo = 173;
    s.beatsPerMeasure = 7;
    s.beatUnit = 8;
    s.thruOn = 0;
    s.realTimeOn = 1;
    s.bendersOn = 0;
    s.midiSync = 1;
    // The fourth name uses all 20 characters a name can have, and the third is empty, so both ends
    // of the length range are covered.
    const char* names[SLOT_COUNT] = {"Recorder Track", "Piano", "", "Exactly twenty chars", "B"};
    for (int t = 0; t < SLOT_COUNT; ++t) {
        std::strcpy(s.trackName[t], names[t]);
        s.playOn[t] = static_cast<std::uint8_t>(t % 2);
        s.channelizeOn[t] = static_cast<std::uint8_t>(t > 1);
        s.transposeOn[t] = static_cast<std::uint8_t>(t == 2);
        s.velocityOn[t] = static_cast<std::uint8_t>(t == 4);
        // Slot 0 has no channel, which is accepted only because its channelizeOn is 0; the slots
        // that channelize, 2 to 4, get channels 13 to 11.
        s.channel[t] = static_cast<std::int8_t>(t == 0 ? -1 : 15 - t);
        // The steps run over the whole accepted range, from -60 to 60 here and from 96 down to -96
        // for velocityBy, so a lost sign would show.
        s.transposeBy[t] = static_cast<std::int8_t>(-60 + 30 * t);
        s.velocityBy[t] = static_cast<std::int8_t>(96 - 48 * t);
        s.loopOn[t] = static_cast<std::uint8_t>(t == 3);
    }
    fill_stream(s, 1, 1234, 1);
    fill_stream(s, 2, 8400, 2);
    fill_stream(s, 4, 77, 4);
    // Slot 0 gets a length and a measure count with no matching stream, to show that the header
    // fields alone are carried over.
    s.hasData[0] = 1;
    s.streamLength[0] = 999;
    s.measureCount[0] = 12;
    const Song before = s;
    const std::vector<std::uint8_t> file = image_of(s);

    ASSERT_EQ(check_song_image(file.data(), static_cast<int>(file.size())), SONG_IMAGE_OK);
    static Song loaded;
    loaded = Song{};
    // The filler makes sure that the bytes compared below were written by take_song_image and were
    // not zero already.
    std::memset(loaded.trackStream, 0xAA, sizeof loaded.trackStream);
    take_song_image(file.data(), loaded);

    EXPECT_EQ(loaded.tempo, 173);
    EXPECT_EQ(loaded.beatsPerMeasure, 7);
    EXPECT_EQ(loaded.beatUnit, 8);
    EXPECT_EQ(loaded.thruOn, 0);
    EXPECT_EQ(loaded.realTimeOn, 1);
    EXPECT_EQ(loaded.bendersOn, 0);
    EXPECT_EQ(loaded.midiSync, 1);
    for (int t = 0; t < SLOT_COUNT; ++t) {
        EXPECT_STREQ(loaded.trackName[t], before.trackName[t]) << t;
        EXPECT_EQ(loaded.playOn[t], before.playOn[t]) << t;
        EXPECT_EQ(loaded.channelizeOn[t], before.channelizeOn[t]) << t;
        EXPECT_EQ(loaded.transposeOn[t], before.transposeOn[t]) << t;
        EXPECT_EQ(loaded.velocityOn[t], before.velocityOn[t]) << t;
        EXPECT_EQ(loaded.channel[t], before.channel[t]) << t;
        EXPECT_EQ(loaded.transposeBy[t], before.transposeBy[t]) << t;
        EXPECT_EQ(loaded.velocityBy[t], before.velocityBy[t]) << t;
        EXPECT_EQ(loaded.loopOn[t], before.loopOn[t]) << t;
        EXPECT_EQ(loaded.measureCount[t], before.measureCount[t]) << t;
        EXPECT_EQ(loaded.streamLength[t], before.streamLength[t]) << t;
        EXPECT_EQ(loaded.hasData[t], before.hasData[t]) << t;
    }
    for (int t = 1; t <= TRACK_COUNT; ++t)
        EXPECT_EQ(std::memcmp(loaded.trackStream[t], before.trackStream[t], before.streamLength[t]),
                  0)
            << t;
    // The record buffer's take is not in the file: its stream is empty, its fields are kept.
    EXPECT_EQ(loaded.trackStream[0][0], 0x00);
    EXPECT_EQ(loaded.trackStream[0][1], 0xFC);
    // Building the image again also catches a field that the comparisons above leave out, as long
    // as the file holds it.
    EXPECT_EQ(image_of(loaded), file);
}

TEST(SongFileImage, RefusedFiles) {
    const std::vector<std::uint8_t> good = image_of(fresh_song());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        SongImageCheck why;
    };
    std::vector<Case> cases;
    // Each call starts from a fresh copy of the good image, so a case differs from an accepted
    // file only in what it names.
    auto changed = [&](int offset, std::uint8_t value) {
        std::vector<std::uint8_t> f = good;
        f[static_cast<std::size_t>(offset)] = value;
        return f;
    };
    cases.push_back({"thruOn 2", changed(3, 2), SONG_IMAGE_BAD_FLAG});
    cases.push_back({"bendersOn 2", changed(5, 2), SONG_IMAGE_BAD_FLAG});
    cases.push_back({"midiSync 255", changed(6, 255), SONG_IMAGE_BAD_FLAG});
    // A name takes 21 bytes, a length and 20 characters, so slot 1's length is at 7 + 21 = 28 and
    // 21 is the first value too long.
    cases.push_back({"name length 21", changed(28, 21), SONG_IMAGE_BAD_NAME});
    {
        // Byte 51 stays zero between the letters. As a C string the name would end after "A", and
        // saving it again would give a different file.
        std::vector<std::uint8_t> f = changed(49, 3);  // "A", zero, "B" cannot come back the same
        f[50] = 'A';
        f[52] = 'B';
        cases.push_back({"zero inside a name", f, SONG_IMAGE_BAD_NAME});
    }
    {
        std::vector<std::uint8_t> f = good;  // track 1's length 9000
        f[164] = 9000 & 0xFF;
        f[165] = 9000 >> 8;
        cases.push_back({"stream length 9000", f, SONG_IMAGE_STREAM_TOO_LONG});
    }
    {
        // 300 is a valid length for a track, but the streams would then need 177 + 2 + 300 + 2 + 2
        // = 483 bytes of a 256-byte file.
        std::vector<std::uint8_t> f = good;  // track 2 claims 300 bytes that are not there
        f[166] = 300 & 0xFF;
        f[167] = 300 >> 8;
        cases.push_back({"streams past the end", f, SONG_IMAGE_STREAMS_CUT});
    }
    // Four empty streams end at 185, so 183 bytes lose the last data end. The next case, 176
    // bytes, is one short of the header.
    cases.push_back(
        {"cut inside the streams", {good.begin(), good.begin() + 183}, SONG_IMAGE_STREAMS_CUT});
    cases.push_back(
        {"cut inside the header", {good.begin(), good.begin() + 176}, SONG_IMAGE_SHORT_HEADER});
    // With no bytes at all, the length alone has to decide before anything is read.
    cases.push_back({"empty", {}, SONG_IMAGE_SHORT_HEADER});
    {
        std::vector<std::uint8_t> f(60000, 0);
        // The file starts with a good image, so only its size can be the reason for refusing it.
        std::memcpy(f.data(), good.data(), good.size());
        cases.push_back({"60 000 bytes", f, SONG_IMAGE_TOO_LONG});
    }
    for (const Case& c : cases)
        EXPECT_EQ(check_song_image(c.file.data(), static_cast<int>(c.file.size())), c.why)
            << c.what;

    // Every field the program could not have set, at its first value out of range.
    auto word = [&](int offset, int value) {
        std::vector<std::uint8_t> f = good;
        f[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value & 0xFF);
        f[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(value >> 8);
        return f;
    };
    // Signed fields are given as raw bytes: 0xFE is -2 and 0xC3 is -61. A wrong length in slot 0
    // counts as a bad track field, while track 1's 9000 above is a stream too long, so the two
    // answers must stay apart.
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        SongImageCheck why;
    } outOfRange[] = {
        {"tempo 0", changed(0, 0), SONG_IMAGE_BAD_SETTING},
        {"tempo 7", changed(0, 7), SONG_IMAGE_BAD_SETTING},
        {"tempo 241", changed(0, 241), SONG_IMAGE_BAD_SETTING},
        {"tempo 255", changed(0, 255), SONG_IMAGE_BAD_SETTING},
        {"beats 0", changed(1, 0), SONG_IMAGE_BAD_SETTING},
        {"beats 17", changed(1, 17), SONG_IMAGE_BAD_SETTING},
        {"beat unit 0", changed(2, 0), SONG_IMAGE_BAD_SETTING},
        {"beat unit 3", changed(2, 3), SONG_IMAGE_BAD_SETTING},
        {"beat unit 97", changed(2, 97), SONG_IMAGE_BAD_SETTING},
        {"playOn[0] 7", changed(112, 7), SONG_IMAGE_BAD_TRACK_FIELD},
        {"channelizeOn[1] 2", changed(118, 2), SONG_IMAGE_BAD_TRACK_FIELD},
        {"channelizing with no channel", changed(119, 1), SONG_IMAGE_BAD_TRACK_FIELD},
        {"channel 16", changed(133, 16), SONG_IMAGE_BAD_TRACK_FIELD},
        {"channel -2", changed(134, 0xFE), SONG_IMAGE_BAD_TRACK_FIELD},
        {"transposeBy 61", changed(138, 61), SONG_IMAGE_BAD_TRACK_FIELD},
        {"transposeBy -61", changed(139, 0xC3), SONG_IMAGE_BAD_TRACK_FIELD},
        {"velocityBy 97", changed(143, 97), SONG_IMAGE_BAD_TRACK_FIELD},
        {"loopOn[4] 2", changed(151, 2), SONG_IMAGE_BAD_TRACK_FIELD},
        {"hasData[2] 3", changed(174, 3), SONG_IMAGE_BAD_TRACK_FIELD},
        {"streamLength[0] 65535", word(162, 65535), SONG_IMAGE_BAD_TRACK_FIELD},
        {"streamLength[0] 0", word(162, 0), SONG_IMAGE_BAD_TRACK_FIELD},
        {"measureCount[3] 1 on an empty stream", word(158, 1), SONG_IMAGE_BAD_TRACK_FIELD},
    };
    for (const auto& c : outOfRange)
        EXPECT_EQ(check_song_image(c.file.data(), static_cast<int>(c.file.size())), c.why)
            << c.what;
    // The edges the program can set are taken.
    for (const auto& [offset, value] : std::vector<std::pair<int, int>>{{0, 8},
                                                                        {0, 240},
                                                                        {1, 1},
                                                                        {1, 16},
                                                                        {2, 2},
                                                                        {2, 8},
                                                                        {138, 60},
                                                                        {139, 0xC4},
                                                                        {143, 96},
                                                                        {144, 0xA0},
                                                                        {133, 15}}) {
        // Each value is the neighbour of a refused one above, such as tempo 8 beside 7 and 240
        // beside 241. As signed bytes 0xC4 is -60 and 0xA0 is -96.
        const std::vector<std::uint8_t> f = changed(offset, static_cast<std::uint8_t>(value));
        EXPECT_EQ(check_song_image(f.data(), static_cast<int>(f.size())), SONG_IMAGE_OK)
            << offset << " " << value;
    }
    // A file of exactly the buffer's size is still read.
    std::vector<std::uint8_t> full(FILE_BUFFER_SIZE, 0);
    std::memcpy(full.data(), good.data(), good.size());
    // The song needs only 185 of these bytes, so this also shows that zeros after the last stream
    // do not get a file refused.
    EXPECT_EQ(check_song_image(full.data(), FILE_BUFFER_SIZE), SONG_IMAGE_OK);
}
