#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "record_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The record buffer with guard bytes after it, to see a write past its end.
constexpr std::size_t GUARD = 16;
constexpr std::uint8_t GUARD_BYTE = 0xEE;

struct Take {
    Bytes storage = Bytes(RECORD_SIZE + GUARD, GUARD_BYTE);
    RecordBuffer record;
    Take() { record.bytes = storage.data(); }
    void feed(const Bytes& bytes) {
        for (std::uint8_t b : bytes) record_append(record, b);
    }
    [[nodiscard]] Bytes stored() const {
        return Bytes(storage.begin(), storage.begin() + record.length);
    }
};

// Answers every request until the track ends; each answer is one element.
std::vector<Bytes> play_all(const Bytes& stream) {
    // Exactly `length` bytes on the heap, so any read past them is caught by the sanitizers.
    auto* copy = new std::uint8_t[stream.size() == 0 ? 1 : stream.size()];
    std::copy(stream.begin(), stream.end(), copy);
    std::vector<Bytes> answers;
    PlayCursor cursor;
    for (int guard = 0; guard < 100000; ++guard) {
        PlayAnswer a = play_next(copy, static_cast<std::uint16_t>(stream.size()), cursor);
        EXPECT_LE(cursor.position, stream.size());
        answers.emplace_back(a.bytes, a.bytes + a.count);
        if (a.ended) break;
    }
    delete[] copy;
    return answers;
}

TEST(RecordStream, DataCountOfStatusBytes) {
    struct Case {
        std::uint8_t status;
        int count;
    } cases[] = {{0x80, 2}, {0x9F, 2}, {0xA0, 2}, {0xBF, 2}, {0xC0, 1}, {0xCF, 1}, {0xD5, 1},
                 {0xDF, 1}, {0xE0, 2}, {0xEF, 2}, {0xF0, 0}, {0xF8, 0}, {0xFC, 0}, {0xFF, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(status_data_count(c.status), c.count) << std::hex << +c.status;
}

TEST(RecordStream, CardsClosingPairIsKeptAsTheEnd) {
    Take take;
    Bytes stream = {0x10, 0x90, 0x3C, 0x40, 0xF8, 0x20, 0x3C, 0x00, 0x05, 0xFC};
    take.feed(stream);
    record_close(take.record);
    EXPECT_EQ(take.stored(), stream);
    EXPECT_FALSE(take.record.full);
}

TEST(RecordStream, CloseSuppliesAnEndWhenTheCardSentNone) {
    struct Case {
        Bytes fed, stored;
    } cases[] = {
        {{}, {0x00, 0xFC}},
        {{0xF8, 0xF8}, {0xF8, 0xF8, 0x00, 0xFC}},
        // An event cut off by the stop is dropped, not left half there for the playback.
        {{0x10, 0x90, 0x3C}, {0x00, 0xFC}},
        {{0x10, 0xC0, 0x05, 0x08, 0x90}, {0x10, 0xC0, 0x05, 0x00, 0xFC}},
        // A 0xFC followed by more events is not the end.
        {{0x00, 0xFC, 0xF8}, {0x00, 0xFC, 0xF8, 0x00, 0xFC}},
    };
    for (const Case& c : cases) {
        Take take;
        take.feed(c.fed);
        record_close(take.record);
        EXPECT_EQ(take.stored(), c.stored);
    }
}

TEST(RecordStream, OverflowStopsAtAnEventBoundaryAndStillCloses) {
    Take take;
    // Note-ons of four bytes each (timing, status, key, velocity) run past the buffer.
    int events = 0;
    while (!take.record.full) {
        take.feed({0x01, 0x90, 0x3C, 0x40});
        ++events;
        ASSERT_LT(events, RECORD_SIZE);
    }
    take.feed({0x00, 0xFC});  // the card's own closing pair no longer fits
    record_close(take.record);
    ASSERT_LE(take.record.length, RECORD_SIZE);
    Bytes stored = take.stored();
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[stored.size() - 2], 0x00);
    EXPECT_EQ(stored.back(), 0xFC);
    EXPECT_EQ((stored.size() - 2) % 4, 0u) << "a cut-off note was kept";
    EXPECT_GT(stored.size(), RECORD_SIZE - 8u);
    // Nothing was written beyond the buffer's end.
    EXPECT_EQ(Bytes(take.storage.begin() + RECORD_SIZE, take.storage.end()),
              Bytes(GUARD, GUARD_BYTE));

    std::vector<Bytes> answers = play_all(stored);
    ASSERT_EQ(answers.size(), (stored.size() - 2) / 4 + 1);
    EXPECT_EQ(answers.front(), (Bytes{0x01, 0x90, 0x3C, 0x40}));
    EXPECT_EQ(answers.back(), (Bytes{0x00, 0xFC}));
}

TEST(PlayNext, AnswersEachRequestWithOneEvent) {
    Bytes stream = {
        0xF8,                    // overflow alone
        0x10, 0x90, 0x3C, 0x40,  // note on
        0x08, 0x3E, 0x40,        // running status, two data bytes
        0x00, 0xC1, 0x05,        // program change
        0x04, 0x06,              // running status, one data byte
        0x02, 0xD0, 0x22,        // channel pressure
        0x20, 0xE0, 0x00, 0x40,  // pitch bend
        0x03, 0xFC,
    };
    std::vector<Bytes> expected = {
        {0xF8},       {0x10, 0x90, 0x3C, 0x40}, {0x08, 0x3E, 0x40},       {0x00, 0xC1, 0x05},
        {0x04, 0x06}, {0x02, 0xD0, 0x22},       {0x20, 0xE0, 0x00, 0x40}, {0x03, 0xFC},
    };
    EXPECT_EQ(play_all(stream), expected);
}

TEST(PlayNext, EmptyRecordingIsOverflowsThenTheEnd) {
    EXPECT_EQ(play_all({0xF8, 0xF8, 0xF8, 0x40, 0xFC}),
              (std::vector<Bytes>{{0xF8}, {0xF8}, {0xF8}, {0x40, 0xFC}}));
}

TEST(PlayNext, NeverReadsPastTheRecordedLength) {
    struct Case {
        Bytes stream;
        std::vector<Bytes> answers;
    } cases[] = {
        {{}, {{0x00, 0xFC}}},
        {{0x10}, {{0x10, 0xFC}}},
        {{0x10, 0x90}, {{0x10, 0xFC}}},
        {{0x10, 0x90, 0x3C}, {{0x10, 0xFC}}},
        {{0x10, 0x90, 0x3C, 0x40, 0x05, 0x3E}, {{0x10, 0x90, 0x3C, 0x40}, {0x05, 0xFC}}},
        {{0xF8}, {{0xF8}, {0x00, 0xFC}}},
    };
    for (const Case& c : cases) EXPECT_EQ(play_all(c.stream), c.answers);
}

}  // namespace
