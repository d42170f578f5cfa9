#include <gtest/gtest.h>

#include <cstring>

#include "fake_card_link.h"
#include "song.h"

TEST(SongMemory, NewSongIsFourEmptyTracksAndTheDefaultSettings) {
    FakeCardLink card;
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
        EXPECT_EQ(song.streamLength[t], 2) << t;
        EXPECT_EQ(song.measureCount[t], 0) << t;
        EXPECT_EQ(song.channel[t], -1) << t;
        EXPECT_EQ(song.hasData[t], 0) << t;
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
    const std::uint8_t take[] = {0x00, 0x90, 0x3C, 0x40, 0x78, 0xF9, 0x00, 0xFC};
    std::memcpy(song.trackStream[0], take, sizeof take);
    song.streamPos[0] = 8;
    song.measureNow[0] = 2;
    std::strcpy(song.trackName[2], "Lead");
    song.channelizeOn[2] = 1;
    song.channel[2] = 4;
    save_take_to_track(2);
    EXPECT_EQ(0, std::memcmp(song.trackStream[2], song.trackStream[0], STREAM_SIZE));
    EXPECT_EQ(song.playOn[2], 1);
    EXPECT_EQ(song.hasData[2], 1);
    EXPECT_EQ(song.measureCount[2], 1);
    EXPECT_EQ(song.streamLength[2], 8);
    EXPECT_STREQ(song.trackName[2], "Lead");
    EXPECT_EQ(song.channel[2], 4);
    EXPECT_EQ(active_track_mask(), 0x02);
}

TEST(SongMemory, ItemLengthsWhenWalkingAStream) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int length;
    };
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
        std::uint8_t stream[8] = {};
        std::memcpy(stream, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(stream_item_length(stream, 1), c.length)
            << int(c.bytes[0]) << " " << int(c.bytes.back());
    }
}
