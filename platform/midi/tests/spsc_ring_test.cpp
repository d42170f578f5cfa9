/*
 * Checks two ring buffers that carry data from one producer thread to one consumer: one holds
 * fixed-type items, the other timestamped byte records of varying length. For each ring, a
 * single-threaded test fixes the behaviour at full, empty and wrap-around, then a two-thread test
 * streams far more data than fits. A refused push is retried with the same value, so a lost,
 * repeated or torn entry shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "midi/spsc_ring.h"

using namespace vantor;

TEST(SpscQueue, HoldsExactlyItsCapacityAndKeepsOrderAcrossTheWrap) {
    SpscQueue<int, 4> queue;
    // Each round stores different values (0-3, 10-13, 20-23), so a slot left over from an earlier
    // round cannot pass as fresh.
    for (int round = 0; round < 3; ++round) {  // indices pass the wrap several times
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.push(round * 10 + i));
        EXPECT_FALSE(queue.push(99)) << "a full queue drops instead of overwriting";
        for (int i = 0; i < 4; ++i) EXPECT_EQ(queue.pop(), round * 10 + i);
        EXPECT_FALSE(queue.pop().has_value());
        EXPECT_TRUE(queue.empty());
    }
}

TEST(SpscQueue, TwoThreadsPassEveryItemInOrder) {
    SpscQueue<std::uint32_t, 64> queue;
    constexpr std::uint32_t COUNT = 300000;
    std::thread producer([&] {
        for (std::uint32_t i = 0; i < COUNT;) {
            if (queue.push(i))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    std::uint32_t expected = 0;
    while (expected < COUNT) {
        if (const auto item = queue.pop()) {
            ASSERT_EQ(*item, expected);
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    // Join only after draining: 300000 items cannot fit in 64 slots, so an earlier join would wait
    // forever on a producer stuck at a full queue.
    producer.join();
}

TEST(SpscRecordRing, RecordsOfMixedSizesWrapAndFrontDoesNotConsume) {
    SpscRecordRing ring(64);  // with 16-byte headers only a few records fit
    const std::uint8_t note[3] = {0x90, 0x3C, 0x40};
    std::uint8_t sysex[20];
    for (int i = 0; i < 20; ++i) sysex[i] = static_cast<std::uint8_t>(i);
    // pop_into is given no buffer length, so this must hold the largest record pushed, here 20
    // bytes.
    std::uint8_t out[32];
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(ring.push(round, note, 3));
        ASSERT_TRUE(ring.push(round + 1, sysex, 20));
        // The two records take at least 19 + 36 = 55 of the 64 bytes, leaving less than one
        // header.
        EXPECT_FALSE(ring.push(round + 2, sysex, 20)) << "does not fit in what is left";
        ASSERT_EQ(ring.front()->due, round);
        ASSERT_EQ(ring.front()->due, round) << "looking does not take";
        ASSERT_EQ(ring.front()->size, 3u);
        ring.pop_into(out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3),
                  std::vector<std::uint8_t>(note, note + 3));
        ASSERT_EQ(ring.front()->size, 20u);
        ring.pop_into(out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 20),
                  std::vector<std::uint8_t>(sysex, sysex + 20));
        EXPECT_FALSE(ring.front().has_value());
    }
}

TEST(SpscRecordRing, TwoThreadsPassEveryRecordWhole) {
    SpscRecordRing ring(256);
    constexpr int COUNT = 100000;
    std::thread producer([&] {
        std::uint8_t bytes[16];
        for (int i = 0; i < COUNT;) {
            // Sizes cycle through 1 to 16 (i = 15 gives 16, i = 16 gives 1), and the consumer
            // recomputes them from i alone.
            const std::uint32_t size = 1 + static_cast<std::uint32_t>(i % 16);
            for (std::uint32_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(i + k);
            if (ring.push(i, bytes, size))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    std::uint8_t out[16];
    for (int i = 0; i < COUNT;) {
        const auto header = ring.front();
        if (!header) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(header->due, i);
        ASSERT_EQ(header->size, 1u + static_cast<std::uint32_t>(i % 16));
        ring.pop_into(out);
        for (std::uint32_t k = 0; k < header->size; ++k)
            ASSERT_EQ(out[k], static_cast<std::uint8_t>(i + k));
        ++i;
    }
    producer.join();
}
