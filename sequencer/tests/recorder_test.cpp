#include <gtest/gtest.h>

#include "recorder.h"
#include "stream_helpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct StoreCase {
    const char* what;
    Bytes fromCard;
    Bytes stored;
    int measureNow;
    std::vector<std::string> notices;
};

}  // namespace

TEST(Recorder, StoringRules) {
    const StoreCase cases[] = {
        {"note with its status", {0x05, 0x90, 0x3C, 0x40}, {0x05, 0x90, 0x3C, 0x40}, 1, {}},
        {"running status is expanded",
         {0x05, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00, 0x00, 0x3E, 0x50},
         {0x05, 0x90, 0x3C, 0x40, 0x10, 0x90, 0x3C, 0x00, 0x00, 0x90, 0x3E, 0x50},
         1,
         {}},
        {"running status of a one-byte message",
         {0x00, 0xC2, 0x05, 0x20, 0x06},
         {0x00, 0xC2, 0x05, 0x20, 0xC2, 0x06},
         1,
         {}},
        {"running status after a one-byte message switches back to two",
         {0x00, 0xD0, 0x10, 0x01, 0xB0, 0x07, 0x64, 0x02, 0x08, 0x60},
         {0x00, 0xD0, 0x10, 0x01, 0xB0, 0x07, 0x64, 0x02, 0xB0, 0x08, 0x60},
         1,
         {}},
        {"a 500-clock pause",
         {0x00, 0x90, 0x3C, 0x40, 0xF8, 0xF8, 0x14, 0x80, 0x3C, 0x00},
         {0x00, 0x90, 0x3C, 0x40, 0xF8, 0xF8, 0x14, 0x80, 0x3C, 0x00},
         1,
         {}},
        {"measure ends count measures",
         {0x78, 0xF9, 0xF8, 0x00, 0xF9},
         {0x78, 0xF9, 0xF8, 0x00, 0xF9},
         3,
         {}},
        {"a stray byte keeps its clocks as a no-operation",
         {0x10, 0x90, 0x3C, 0x40, 0x20, 0xFA, 0x30, 0x80, 0x3C, 0x00},
         {0x10, 0x90, 0x3C, 0x40, 0x20, 0xF8, 0x30, 0x80, 0x3C, 0x00},
         1,
         {"Unknown Data Record_Leading_Timing_Byte: 250"}},
        {"data before any status keeps its clocks",
         {0x10, 0x3C, 0x20, 0x90, 0x3C, 0x40},
         {0x10, 0xF8, 0x20, 0x90, 0x3C, 0x40},
         1,
         {}},
    };
    for (const auto& c : cases) {
        FakeCardLink card;
        card_sends(c.fromCard);
        EXPECT_EQ(stream_bytes(0, 1, static_cast<int>(c.stored.size())), c.stored) << c.what;
        EXPECT_EQ(song.streamPos[0], c.stored.size() + 1) << c.what;
        EXPECT_EQ(song.measureNow[0], c.measureNow) << c.what;
        EXPECT_EQ(engine.measureEndSeen, c.measureNow > 1) << c.what;
        EXPECT_EQ(FakeCardLink::notices, c.notices) << c.what;
        EXPECT_EQ(engine.recordEnded, 0) << c.what;
        EXPECT_TRUE(FakeCardLink::sent.empty()) << c.what;
    }
}

TEST(Recorder, DataEndClosesTheTakeWithoutAdvancing) {
    FakeCardLink card;
    card_sends({0x00, 0x90, 0x3C, 0x40, 0x78, 0xF9, 0x78, 0xF9, 0x05, 0xFC});
    EXPECT_EQ(engine.recordEnded, 1);
    EXPECT_EQ(song.streamPos[0], 10);  // the index of the 0xFC: the take's stream length
    EXPECT_EQ(walk_to_data_end(0), 10);
    EXPECT_EQ(song.measureNow[0], 3);
    save_take_to_track(1);
    EXPECT_EQ(song.measureCount[1], 2);
    EXPECT_EQ(song.streamLength[1], 10);
}

// The test is made with the write index past the mark's timing byte: a timing byte stored at
// index 7200 leaves the write index at 7201, which is above the mark.
TEST(Recorder, FullMarkIsTestedOnTheWriteIndexAfterTheTimingByte) {
    struct Case {
        int timingIndex;
        bool full;
    };
    for (const Case c :
         {Case{7198, false}, Case{7199, false}, Case{7200, true}, Case{8000, true}}) {
        FakeCardLink card;
        song.streamPos[0] = static_cast<std::uint16_t>(c.timingIndex);
        card_sends({0x00, 0x90, 0x3C, 0x40});  // notes never trigger the test
        EXPECT_EQ(engine.recordFull, 0) << c.timingIndex;
        song.streamPos[0] = static_cast<std::uint16_t>(c.timingIndex);
        card_sends({0x10, 0xF9});
        EXPECT_EQ(engine.recordFull, c.full) << c.timingIndex;
        EXPECT_EQ(card.bells(), c.full ? 1 : 0) << c.timingIndex;
        // the mark that finds the buffer full is still stored
        EXPECT_EQ(stream_bytes(0, c.timingIndex, c.timingIndex + 1), (Bytes{0x10, 0xF9}))
            << c.timingIndex;
        EXPECT_EQ(song.measureNow[0], 2) << c.timingIndex;
    }
}

TEST(Recorder, AMeasurePastTheBufferEndIsCutAndClosedWellFormed) {
    FakeCardLink card;
    recorder_start_take();
    for (int i = 0; i < STREAM_SIZE; ++i) song.trackStream[1][i] = 0x55;  // the next slot
    card_sends({0x00, 0x90, 0x3C, 0x40});
    // a long measure of notes with no measure end: 4 bytes each, far more than fit
    for (int n = 0; n < 2200; ++n) card_sends({0x01, 0x90, 0x3C, 0x40});
    EXPECT_EQ(engine.recordFull, 1);
    EXPECT_EQ(card.bells(), 1);
    EXPECT_TRUE(recorder_take_cut());
    const int end = song.streamPos[0];
    EXPECT_LE(end, STREAM_SIZE);
    EXPECT_EQ(song.trackStream[0][end - 1], 0xFC);
    EXPECT_EQ(walk_to_data_end(0), end);
    for (int i = 0; i < STREAM_SIZE; ++i) ASSERT_EQ(song.trackStream[1][i], 0x55) << i;

    // what the card still sends for the take, its measure end and data end included, is
    // dropped, and its data end still ends the take
    card_sends({0x01, 0x90, 0x3C, 0x40, 0x10, 0xF9, 0xF8, 0x00, 0xFC});
    EXPECT_EQ(song.streamPos[0], end);
    EXPECT_EQ(walk_to_data_end(0), end);
    EXPECT_EQ(song.measureNow[0], 1);
    EXPECT_EQ(engine.recordEnded, 1);

    recorder_start_take();
    EXPECT_FALSE(recorder_take_cut());
}

TEST(Recorder, ItemsThatJustFitLeaveRoomForTheDataEnd) {
    struct Case {
        int writeIndex;
        Bytes item;
        bool cut;
    };
    const Case cases[] = {
        {8395, {0x01, 0x90, 0x3C, 0x40}, false},  // 8395-8398 and the close at 8399-8400
        {8396, {0x01, 0x90, 0x3C, 0x40}, true},
        {8396, {0x01, 0xC0, 0x05}, false},
        {8397, {0x01, 0xC0, 0x05}, true},
        {8398, {0x01, 0xF9}, true},
        {8397, {0x01, 0xF9}, false},
        {8398, {0xF8}, false},
        {8399, {0xF8}, true},
        {8400, {0x01, 0x90, 0x3C, 0x40}, true},  // left on the last index by an earlier data end
        {8400, {0xF8}, true},
    };
    for (const auto& c : cases) {
        FakeCardLink card;
        recorder_start_take();
        song.trackStream[0][0] = 0xF8;  // a stream of overflows up to the write index
        for (int i = 1; i < c.writeIndex; ++i) song.trackStream[0][i - 1] = 0xF8;
        song.streamPos[0] = static_cast<std::uint16_t>(c.writeIndex);
        song.trackStream[1][0] = 0x55;
        card_sends(c.item);
        EXPECT_EQ(recorder_take_cut(), c.cut) << c.writeIndex;
        EXPECT_EQ(song.trackStream[1][0], 0x55) << c.writeIndex;  // nothing past the buffer
        card_sends({0x00, 0xFC});
        EXPECT_EQ(engine.recordEnded, 1);
        EXPECT_LE(song.streamPos[0], STREAM_SIZE) << c.writeIndex;
        EXPECT_EQ(walk_to_data_end(0), song.streamPos[0]) << c.writeIndex;
    }
}

// What the card passes on during the count-down is stored at the take's first clock, in
// order; the take's own timing starts with the card's start.
TEST(Recorder, CountDownDataIsStoredAtTheTakesFirstClock) {
    FakeCardLink card;
    recorder_start_take();
    recorder_counting_down(true);
    card_sends({0xEF, 0x90, 0x3C, 0x40, 0xF8, 0x40, 0x3E, 0x50, 0x20, 0xC1, 0x07});
    recorder_counting_down(false);
    card_sends({0x10, 0x80, 0x3C, 0x00, 0x78, 0xF9, 0x05, 0xFC});
    EXPECT_EQ(stream_bytes(0, 1, 23),
              (Bytes{0x00, 0x90, 0x3C, 0x40, 0x00, 0x90, 0x3E, 0x50, 0x00, 0xC1, 0x07, 0x10,
                     0x80, 0x3C, 0x00, 0x78, 0xF9, 0x05, 0xFC, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(recorder_take_closed());
    EXPECT_EQ(song.measureNow[0], 2);
}
