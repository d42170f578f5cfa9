/*
 * Exercises the functions that reset, clear and save tracks in the global `song`, then those that
 * measure and repair the byte streams the tracks hold. The first three tests dirty the shared
 * `song` by hand, make one call and check both what changed and what had to survive. The last two
 * work on local buffers, so they need no song state. A stream is a row of items, mostly a timing
 * byte followed by a message or mark, closed by a timing byte and 0xFC.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fake_card_link.h"
#include "song.h"

TEST(SongMemory, NewSongIsFourEmptyTracksAndTheDefaultSettings) {
    FakeCardLink card;
    // Each value set here differs from its default, so a field that new_song() forgot to write
    // would show up below.
    song.tempo = 180;
    song.midiSync = 1;
    song.trackStream[2][0] = 0x10;
    song.hasData[2] = 1;
    song.measureNow[3] = 7;
    engine.recordFull = 1;
    std::strcpy(song.songFileName, "OTHER.REC");
    new_song();
    for (int t = 0; t < SLOT_COUNT; ++t) {
        EXPECT_EQ(song.trackStream[t][0], 0x00) << t;
        EXPECT_EQ(song.trackStream[t][1], 0xFC) << t;
        // An empty stream still has its closing pair, so its length is 2 and not 0.
        EXPECT_EQ(song.streamLength[t], 2) << t;
        EXPECT_EQ(song.measureCount[t], 0) << t;
        EXPECT_EQ(song.channel[t], -1) << t;
        EXPECT_EQ(song.hasData[t], 0) << t;
        // Measures are numbered from 1 while measureCount starts at 0.
        EXPECT_EQ(song.measureNow[t], 1) << t;
    }
    EXPECT_EQ(song.tempo, 100);
    EXPECT_EQ(song.beatsPerMeasure, 4);
    EXPECT_EQ(song.beatUnit, 4);
    EXPECT_EQ(song.thruOn, 1);
    EXPECT_EQ(song.bendersOn, 1);
    EXPECT_EQ(song.realTimeOn, 0);
    EXPECT_EQ(song.midiSync, 0);
    EXPECT_EQ(song.metronomeRecord, 1);
    EXPECT_EQ(song.metronomePlay, 0);
    EXPECT_EQ(engine.recordFull, 0);
    EXPECT_STREQ(song.songFileName, "NEW.REC");
}

// Clearing rewrites only the first two stream bytes and the slot's settings. The play or record
// position is left to the caller, unlike new_song(), which puts measureNow back to 1.
TEST(SongMemory, ClearSlotKeepsTheBytesAfterTheDataEndAndThePositions) {
    FakeCardLink card;
    for (int i = 0; i < 10; ++i) song.trackStream[3][i] = static_cast<std::uint8_t>(0x20 + i);
    std::strcpy(song.trackName[3], "Bass");
    song.playOn[3] = song.channelizeOn[3] = song.transposeOn[3] = song.velocityOn[3] = 1;
    song.loopOn[3] = song.hasData[3] = 1;
    song.channel[3] = 9;
    song.transposeBy[3] = 12;
    song.velocityBy[3] = -5;
    song.measureCount[3] = 4;
    song.streamLength[3] = 10;
    song.streamPos[3] = 7;
    song.measureNow[3] = 3;
    clear_slot(3);
    EXPECT_EQ(song.trackStream[3][0], 0x00);
    EXPECT_EQ(song.trackStream[3][1], 0xFC);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(song.trackStream[3][i], 0x20 + i);
    EXPECT_STREQ(song.trackName[3], "");
    EXPECT_EQ(song.playOn[3] + song.channelizeOn[3] + song.transposeOn[3] + song.velocityOn[3], 0);
    EXPECT_EQ(song.loopOn[3] + song.hasData[3], 0);
    EXPECT_EQ(song.channel[3], -1);
    EXPECT_EQ(song.transposeBy[3], 0);
    EXPECT_EQ(song.velocityBy[3], 0);
    EXPECT_EQ(song.measureCount[3], 0);
    EXPECT_EQ(song.streamLength[3], 2);
    EXPECT_EQ(song.streamPos[3], 7);
    EXPECT_EQ(song.measureNow[3], 3);
}

TEST(SongMemory, SavingATakeKeepsTheTracksNameAndPlaybackSettings) {
    FakeCardLink card;
    // One note on at time 0, a measure end 0x78 (120) clocks later, then the data end: 4 + 2 + 2 =
    // 8 bytes, which is the streamPos set below.
    const std::uint8_t take[] = {0x00, 0x90, 0x3C, 0x40, 0x78, 0xF9, 0x00, 0xFC};
    std::memcpy(song.trackStream[0], take, sizeof take);
    song.streamPos[0] = 8;
    song.measureNow[0] = 2;
    std::strcpy(song.trackName[2], "Lead");
    song.channelizeOn[2] = 1;
    song.channel[2] = 4;
    save_take_to_track(2);
    // The whole buffer is compared, including what lies after the data end.
    EXPECT_EQ(0, std::memcmp(song.trackStream[2], song.trackStream[0], STREAM_SIZE));
    EXPECT_EQ(song.playOn[2], 1);
    EXPECT_EQ(song.hasData[2], 1);
    // The take stood in measure 2, so one measure is complete: measureNow - 1.
    EXPECT_EQ(song.measureCount[2], 1);
    EXPECT_EQ(song.streamLength[2], 8);
    EXPECT_STREQ(song.trackName[2], "Lead");
    EXPECT_EQ(song.channel[2], 4);
    // Track 2 is bit 1, because slot 0 holds the take and has no bit. The exact match also needs
    // every other track to be inactive.
    EXPECT_EQ(active_track_mask(), 0x02);
}

TEST(SongMemory, ItemLengthsWhenWalkingAStream) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int length;
    };
    // 0xF8 in the timing position is an item of one byte, but after a timing byte it is a mark and
    // the item has two. Length 0 means no item can be stepped over; the data end gives it too, so
    // a walker must test for 0xFC before it takes 0 as damage.
    const Case cases[] = {
        {{0xF8}, 1},
        {{0x10, 0x90, 0x3C, 0x40}, 4},
        {{0x10, 0xE3, 0x00, 0x40}, 4},
        {{0x10, 0xC1, 0x05}, 3},
        {{0x10, 0xD1, 0x05}, 3},
        {{0x10, 0xF9}, 2},
        {{0x10, 0xF8}, 2},
        {{0x10, 0xFC}, 0},
        {{0xF9}, 0},
        {{0x10, 0x3C}, 0},
    };
    for (const auto& c : cases) {
        // The index passed below counts from 1, so 1 is the first byte of this array.
        std::uint8_t stream[8] = {};
        std::memcpy(stream, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(stream_item_length(stream, 1), c.length)
            << int(c.bytes[0]) << " " << int(c.bytes.back());
    }
}

// Streams as a file may bring them: whole ones are left alone, damaged ones are cut after
// their last whole item and closed with 0x00 0xFC inside the buffer.
TEST(SongMemory, DamagedStreamsAreCutAfterTheirLastWholeItem) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* what;
        Bytes stream;
        Bytes kept;  // through the closing data end
        // Counts only the measure ends that remain after the cut.
        int measures;
        // False whenever the closing pair had to be written, even if no item was lost, as in "no
        // data end".
        bool whole;
    };
    // In "a note cut short" the items take 4 and 2 bytes, and the third needs 4 where 3 are left.
    // The cut falls after byte 6, the closing pair makes the length 8, and the one measure end
    // before the cut still counts.
    const Case cases[] = {
        {"whole",
         {0x00, 0x90, 0x3C, 0x40, 0x78, 0xF9, 0x10, 0xFC},
         {0x00, 0x90, 0x3C, 0x40, 0x78, 0xF9, 0x10, 0xFC},
         1,
         true},
        {"empty", {0x00, 0xFC}, {0x00, 0xFC}, 0, true},
        {"no data end", {0x00, 0x90, 0x40, 0x40}, {0x00, 0x90, 0x40, 0x40, 0x00, 0xFC}, 0, false},
        {"a note cut short",
         {0x00, 0x90, 0x40, 0x40, 0x78, 0xF9, 0x10, 0x90, 0x40},
         {0x00, 0x90, 0x40, 0x40, 0x78, 0xF9, 0x00, 0xFC},
         1,
         false},
        {"a stray byte after a timing byte",
         {0x00, 0xC0, 0x05, 0x20, 0xFA, 0x00, 0xFC},
         {0x00, 0xC0, 0x05, 0x00, 0xFC},
         0,
         false},
        {"a status where data belongs",
         {0x00, 0x90, 0x40, 0x90, 0x00, 0xFC},
         {0x00, 0xFC},
         0,
         false},
        {"a status without its timing byte",
         {0x90, 0x40, 0x40, 0x00, 0xFC},
         {0x00, 0xFC},
         0,
         false},
        {"the data end before the stored length",
         {0x00, 0xF9, 0x05, 0xFC, 0x90, 0x40},
         {0x00, 0xF9, 0x05, 0xFC},
         1,
         false},
        {"overflows and no operations",
         {0xF8, 0x10, 0xF8, 0x20, 0xF9, 0xF8},
         {0xF8, 0x10, 0xF8, 0x20, 0xF9, 0xF8, 0x00, 0xFC},
         1,
         false},
    };
    for (const Case& c : cases) {
        // The buffer has full size because the closing pair may be written beyond the stored
        // length, which is passed separately.
        std::vector<std::uint8_t> buffer(STREAM_SIZE, 0);
        std::copy(c.stream.begin(), c.stream.end(), buffer.begin());
        const StreamWalk walk = close_stream(buffer.data(), static_cast<int>(c.stream.size()));
        EXPECT_EQ(walk.whole, c.whole) << c.what;
        EXPECT_EQ(walk.length, static_cast<int>(c.kept.size())) << c.what;
        EXPECT_EQ(walk.measures, c.measures) << c.what;
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.kept.size())), c.kept)
            << c.what;
    }

    // Whole items up to the buffer's very end leave no room for the data end: the last item
    // goes too, and its measure end with it.
    std::vector<std::uint8_t> full(STREAM_SIZE, 0);
    // Four-byte notes fill the buffer up to its last four bytes; this comes out even only while
    // STREAM_SIZE is a multiple of four.
    for (int i = 0; i + 4 <= STREAM_SIZE - 2; i += 4) {
        full[static_cast<std::size_t>(i)] = 0x01;
        full[static_cast<std::size_t>(i) + 1] = 0x90;
        full[static_cast<std::size_t>(i) + 2] = 0x3C;
        full[static_cast<std::size_t>(i) + 3] = 0x40;
    }
    full[STREAM_SIZE - 4] = 0x00;  // a no operation fills the gap to the last two bytes
    full[STREAM_SIZE - 3] = MARK_OVERFLOW;
    full[STREAM_SIZE - 2] = 0x00;
    full[STREAM_SIZE - 1] = MARK_MEASURE_END;
    const StreamWalk walk = close_stream(full.data(), STREAM_SIZE);
    EXPECT_FALSE(walk.whole);
    // The closing pair takes the place of the final measure end, so the length is still the full
    // buffer but no measure is left.
    EXPECT_EQ(walk.length, STREAM_SIZE);
    EXPECT_EQ(walk.measures, 0);
    EXPECT_EQ(full[STREAM_SIZE - 1], MARK_DATA_END);
}
