/*
 * Puts short byte streams straight into a track of the shared song, lets the card ask for data and
 * compares the bytes that reach the fake card. put_track comes before the first request, because
 * it rewinds the track; looping and record mode are then set on song and engine. play_track is
 * called directly or through card_sends, where request byte 0xF0 asks for track 1, 0xF2 for track
 * 3. A request sends at most one item and moves streamPos and measureNow on, so the tests look at
 * these, at the notices and at heard_measure() afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "play_track.h"
#include "stream_helpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Leaves loopOn and the channelize, transpose and velocity settings as they are; a test that needs
// them sets them itself. With measures at 0 a track plays to its data end even when loopOn is set.
void put_track(int t, const Bytes& stream, int measures) {
    std::memcpy(song.trackStream[t], stream.data(), stream.size());
    song.streamLength[t] = static_cast<std::uint16_t>(stream.size());
    song.measureCount[t] = static_cast<std::uint16_t>(measures);
    song.hasData[t] = song.playOn[t] = 1;
    // Stream positions count from 1, so 1 is the byte at index 0, and after a four-byte item the
    // position is 5.
    song.streamPos[t] = 1;
    song.measureNow[t] = 1;
}

// The case table fills these by position, so their order matters: {-1, 7, true} is no channel, 7
// up, flag on. Channels count from 0: 9 turns status 0x93 into 0x99.
struct Settings {
    int channel = -1;  // -1: channelize off
    int transposeBy = 0;
    bool transposeOn = false;
    int velocityBy = 0;
    bool velocityOn = false;
};

// Writes all six fields, defaults included, so nothing set on this track by the case before
// carries over.
void apply(int t, const Settings& s) {
    song.channelizeOn[t] = s.channel >= 0;
    song.channel[t] = static_cast<std::int8_t>(s.channel);
    song.transposeOn[t] = s.transposeOn;
    song.transposeBy[t] = static_cast<std::int8_t>(s.transposeBy);
    song.velocityOn[t] = s.velocityOn;
    song.velocityBy[t] = static_cast<std::int8_t>(s.velocityBy);
}

}  // namespace

TEST(PlayTrack, ItemsWithTheTracksSettingsApplied) {
    struct Case {
        const char* what;
        Settings settings;
        Bytes item;
        Bytes sent;
    };
    // The limits differ at the bottom: 60 - 70 = -10 is sent as note 1, while 60 - 60 = 0 goes out
    // as 0. At the top 100 + 70 = 170 becomes 127. A changed velocity stays within 1 to 127 (64 -
    // 100 gives 1), because a MIDI note-on with velocity 0 means note off; a stored 0 is left
    // alone for the same reason.
    const Case cases[] = {
        {"unchanged", {}, {0x10, 0x93, 0x3C, 0x40}, {0x10, 0x93, 0x3C, 0x40}},
        {"channelized note on", {9}, {0x10, 0x93, 0x3C, 0x40}, {0x10, 0x99, 0x3C, 0x40}},
        {"channelized controller", {9}, {0x00, 0xB3, 0x07, 0x64}, {0x00, 0xB9, 0x07, 0x64}},
        {"channelized note off", {0}, {0x00, 0x8F, 0x3C, 0x00}, {0x00, 0x80, 0x3C, 0x00}},
        {"channelized pressure", {15}, {0x00, 0xA2, 0x3C, 0x10}, {0x00, 0xAF, 0x3C, 0x10}},
        {"channelized program", {3}, {0x00, 0xC0, 0x05}, {0x00, 0xC3, 0x05}},
        {"channelized channel pressure", {3}, {0x00, 0xD7, 0x05}, {0x00, 0xD3, 0x05}},
        {"channelized bend", {1}, {0x00, 0xE5, 0x00, 0x40}, {0x00, 0xE1, 0x00, 0x40}},
        {"transpose up", {-1, 7, true}, {0x00, 0x90, 60, 0x40}, {0x00, 0x90, 67, 0x40}},
        {"transpose needs its flag",
         {-1, 7, false},
         {0x00, 0x90, 60, 0x40},
         {0x00, 0x90, 60, 0x40}},
        {"transpose below 0 gives 1",
         {-1, -70, true},
         {0x00, 0x90, 60, 0x40},
         {0x00, 0x90, 1, 0x40}},
        {"transpose to exactly 0", {-1, -60, true}, {0x00, 0x90, 60, 0x40}, {0x00, 0x90, 0, 0x40}},
        {"transpose above 127 gives 127",
         {-1, 70, true},
         {0x00, 0x90, 100, 0x40},
         {0x00, 0x90, 127, 0x40}},
        {"note 0 without transposition", {}, {0x00, 0x90, 0, 0x40}, {0x00, 0x90, 0, 0x40}},
        {"note off transposed", {-1, 12, true}, {0x00, 0x80, 60, 0x30}, {0x00, 0x80, 72, 0x30}},
        {"pressure transposed", {-1, 12, true}, {0x00, 0xA0, 60, 0x30}, {0x00, 0xA0, 72, 0x30}},
        {"controller not transposed",
         {-1, 12, true},
         {0x00, 0xB0, 60, 0x30},
         {0x00, 0xB0, 60, 0x30}},
        {"velocity up", {-1, 0, false, 10, true}, {0x00, 0x90, 60, 64}, {0x00, 0x90, 60, 74}},
        {"velocity below 1 gives 1",
         {-1, 0, false, -100, true},
         {0x00, 0x90, 60, 64},
         {0x00, 0x90, 60, 1}},
        {"velocity above 127 gives 127",
         {-1, 0, false, 96, true},
         {0x00, 0x90, 60, 64},
         {0x00, 0x90, 60, 127}},
        {"velocity 0 stays a note off",
         {-1, 0, false, 96, true},
         {0x00, 0x90, 60, 0},
         {0x00, 0x90, 60, 0}},
        {"note off velocity kept",
         {-1, 0, false, -100, true},
         {0x00, 0x80, 60, 64},
         {0x00, 0x80, 60, 64}},
        {"velocity needs its flag",
         {-1, 0, false, 10, false},
         {0x00, 0x90, 60, 64},
         {0x00, 0x90, 60, 64}},
        {"no operation", {}, {0x30, 0xF8}, {0x30, 0xF8}},
        {"overflow", {}, {0xF8}, {0xF8}},
    };
    for (const auto& c : cases) {
        FakeCardLink card;
        Bytes stream = c.item;
        // A data end follows the item to keep the stream well formed. One call must stop right
        // before it, at the item's size plus 1: 5 for a four-byte item, 2 for the lone 0xF8.
        stream.insert(stream.end(), {0x00, 0xFC});
        put_track(2, stream, 0);
        apply(2, c.settings);
        play_track(2);
        EXPECT_EQ(FakeCardLink::sent, c.sent) << c.what;
        EXPECT_EQ(song.streamPos[2], c.item.size() + 1) << c.what;
        EXPECT_TRUE(FakeCardLink::notices.empty()) << c.what;
    }
}

namespace {

// Answers `requests` data requests for track t and returns what was sent, one item a row.
std::vector<Bytes> answer_requests(int t, int requests) {
    std::vector<Bytes> items;
    for (int i = 0; i < requests; ++i) {
        // Emptied before each request, so a row holds one answer and an empty row means that
        // nothing was sent.
        FakeCardLink::sent.clear();
        card_sends({static_cast<std::uint8_t>(0xF0 + t - 1)});
        items.push_back(FakeCardLink::sent);
    }
    return items;
}

// Positions from 1: note-on 1 to 4, measure end 5 and 6, note-off 7 to 10, measure end 11 and 12,
// data end 13 and 14.
const Bytes TWO_MEASURES = {0x00, 0x90, 0x3C, 0x40, 0x78, 0xF9, 0x78,
                            0x80, 0x3C, 0x00, 0x00, 0xF9, 0x00, 0xFC};

}  // namespace

TEST(PlayTrack, DataEndIsSentOnceAndThePositionRestsOnIt) {
    FakeCardLink card;
    put_track(3, TWO_MEASURES, 2);
    const auto items = answer_requests(3, 6);
    const std::vector<Bytes> expected = {{0x00, 0x90, 0x3C, 0x40},
                                         {0x78, 0xF9},
                                         {0x78, 0x80, 0x3C, 0x00},
                                         {0x00, 0xF9},
                                         {0x00, 0xFC},
                                         {}};
    EXPECT_EQ(items, expected);
    // Position 14 is the 0xFC byte itself. The sixth request finds it where a timing byte belongs,
    // so it sends nothing and gives notice 252.
    EXPECT_EQ(song.streamPos[3], 14);
    EXPECT_EQ(song.measureNow[3], 3);
    EXPECT_EQ(FakeCardLink::notices, std::vector<std::string>{"Unknown Data Play_Track: 252"});
}

TEST(PlayTrack, LoopingTrackStartsAgainAfterItsLastMeasure) {
    struct Case {
        int measureCount;
        bool loops;
    };
    for (const Case c : {Case{2, true}, Case{0, false}}) {
        FakeCardLink card;
        put_track(1, TWO_MEASURES, c.measureCount);
        song.loopOn[1] = 1;
        const auto items = answer_requests(1, 6);
        EXPECT_EQ(items[3], (Bytes{0x00, 0xF9})) << c.measureCount;
        if (c.loops) {
            // The second measure end takes measureNow to 3, past the count of 2, so the fifth
            // request starts over at byte 1 instead of sending the data end. The sixth then ends
            // measure 1 again, which leaves measureNow at 2 and the position at 7.
            EXPECT_EQ(items[4], (Bytes{0x00, 0x90, 0x3C, 0x40}));
            EXPECT_EQ(items[5], (Bytes{0x78, 0xF9}));
            EXPECT_EQ(song.measureNow[1], 2);
            EXPECT_EQ(song.streamPos[1], 7);
        } else {
            EXPECT_EQ(items[4], (Bytes{0x00, 0xFC}));
            EXPECT_EQ(song.measureNow[1], 3);
        }
    }
}

TEST(PlayTrack, MeasureEndsReachTheCardAsNoOperationsWhileRecording) {
    FakeCardLink card;
    put_track(4, TWO_MEASURES, 2);
    engine.recordMode = 1;
    const auto items = answer_requests(4, 5);
    EXPECT_EQ(items[1], (Bytes{0x78, 0xF8}));
    EXPECT_EQ(items[3], (Bytes{0x00, 0xF8}));
    EXPECT_EQ(items[4], (Bytes{0x00, 0xFC}));
    EXPECT_EQ(song.measureNow[4], 3);  // still counted for the track's own loop rule
}

TEST(PlayTrack, MalformedItemsAreReported) {
    FakeCardLink card;
    put_track(1, {0x10, 0xF4, 0xF9, 0x00, 0xFC}, 0);
    play_track(1);
    // the timing byte has gone out; it is completed as a no-operation so the card keeps time
    EXPECT_EQ(FakeCardLink::sent, (Bytes{0x10, 0xF8}));
    // The position has passed the timing byte but still points at 0xF4, so the next call meets 244
    // in the timing place and gives the other notice.
    EXPECT_EQ(song.streamPos[1], 2);
    play_track(1);
    EXPECT_EQ(FakeCardLink::notices,
              (std::vector<std::string>{"Unknown Data Play_Leading_Timing_Byte: 244",
                                        "Unknown Data Play_Track: 244"}));
}

TEST(CardDispatch, FlagsAndUnknownMessages) {
    FakeCardLink card;
    engine.clockCountdown = 10;
    // Each 0xFD takes one off the countdown (10 to 8) and 0xFC sets playEnded; the last two bytes
    // give one notice each, in the order received.
    card_sends({0xFD, 0xFD, 0xFC, 0xFE, 0xF9});
    EXPECT_EQ(engine.clockCountdown, 8);
    EXPECT_EQ(engine.playEnded, 1);
    EXPECT_EQ(FakeCardLink::notices,
              (std::vector<std::string>{"Unknown Data Process_MPU_Data: 254",
                                        "Unknown Data Process_MPU_Data: 249"}));
}

// The measure heard: counted when the card asks for the item after a measure end, which it
// does on the bar line; the item handed over at the bar line decides whether a measure follows.
TEST(PlayTrack, TheMeasureHeardChangesOnTheBarLineAndStopsAtTheLast) {
    FakeCardLink card;
    play_position_reset();
    put_track(3, TWO_MEASURES, 2);
    std::vector<int> heard;
    for (int request = 0; request < 6; ++request) {
        card_sends({0xF2});
        heard.push_back(heard_measure());
    }
    // items: note, measure end (asked for ahead: still 1), note asked for on the bar line (2),
    // measure end, data end asked for on the last bar line (stays 2), nothing more
    EXPECT_EQ(heard, (std::vector<int>{1, 1, 2, 2, 2, 2}));

    // Any track moves it and the one furthest in counts; a loop starts its measures again.
    play_position_reset();
    put_track(1, TWO_MEASURES, 2);
    song.loopOn[1] = 1;
    put_track(4, TWO_MEASURES, 2);
    std::vector<int> looping;
    for (int request = 0; request < 7; ++request) {
        card_sends({0xF0});
        looping.push_back(heard_measure());
    }
    EXPECT_EQ(looping, (std::vector<int>{1, 1, 2, 2, 1, 1, 2}));
    // Three requests bring track 4 past its first measure end, into measure 2. The two for track 1
    // below send its last measure end and then loop it.
    for (int request = 0; request < 3; ++request) card_sends({0xF3});
    EXPECT_EQ(heard_measure(), 2);
    card_sends({0xF0});
    card_sends({0xF0});  // track 1 back in its measure 1 again; track 4 still in its 2
    EXPECT_EQ(heard_measure(), 2);
    play_position_reset();
    EXPECT_EQ(heard_measure(), 1);
}
