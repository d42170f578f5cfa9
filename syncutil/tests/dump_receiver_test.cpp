// The dump receiver on the byte strings that matter: what comes before the reply, real-time
// bytes inside it, a reply never ended, one too long, and where the stored reply lands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dump_receiver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A tempo map message with `entries` tempo entries at locations 0, 4, 8, ...
Bytes tempo_map_reply(unsigned entries) {
    // The ten bytes of the head, image offsets 32 to 41. With the four bytes of the end entry a
    // reply is 14 + 4 x entries long, so 2 entries give 22 bytes.
    Bytes reply = {0xF0, 0x00, 0x00, 0x2F, 0x02, 0x41, 0x02, 0x03, 0x24, 0x05};
    for (unsigned i = 0; i < entries; ++i) {
        // The location goes out as two seven-bit bytes, low first, so that neither looks like a
        // status byte: entry 32 is at 128 and becomes 00 01. The tempo follows as two nibbles, low
        // first: 08 07 is 0x78, or 120.
        const unsigned location = 4 * i;
        reply.insert(reply.end(), {static_cast<std::uint8_t>(location & 0x7F),
                                   static_cast<std::uint8_t>((location >> 7) & 0x7F), 0x08, 0x07});
    }
    // The end entry: 7F 7F is location 16383, 0C is STOP_STOP, unlike the template's Continue, and
    // F7 closes both the slot and the message.
    reply.insert(reply.end(), {0x7F, 0x7F, 0x0C, 0xF7});
    return reply;
}

DumpReceiver receiver;

// Resets the shared receiver first, so no case sees what the one before left. The bytes go on
// being fed after the reply has ended or overflowed, which lets the cases check that later ones
// are ignored.
DumpState feed(const Bytes& bytes) {
    reset_dump(&receiver);
    for (std::uint8_t b : bytes) (void)take_dump_byte(&receiver, b);
    return receiver.state;
}

Bytes received() { return Bytes(receiver.bytes, receiver.bytes + receiver.length); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An F7 before the F0 ends nothing, and real-time bytes inside the reply are left out while the
// message goes on. A reply cut short keeps its bytes but stays IN_MESSAGE.
TEST(DumpReceiver, CollectsTheReplyFromItsF0ToItsF7) {
    const Bytes reply = tempo_map_reply(2);
    struct Case {
        const char* name;
        Bytes wire;
        DumpState state;
        Bytes kept;
    } cases[] = {
        {"the reply alone", reply, DONE, reply},
        {"clock and active sensing before it", concat({{0xF8, 0xF8, 0xFE}, reply}), DONE, reply},
        {"data and a note before it", concat({{0x12, 0x90, 0x3C, 0x40, 0xF7}, reply}), DONE, reply},
        {"real-time bytes inside it",
         concat({Bytes(reply.begin(), reply.begin() + 7),
                 {0xF8, 0xFA, 0xFC, 0xFF},
                 Bytes(reply.begin() + 7, reply.end())}),
         DONE, reply},
        {"bytes after its F7 are not taken", concat({reply, {0xF0, 0x01, 0xF7}}), DONE, reply},
        {"nothing", {}, WAIT_START, {}},
        {"only clocks", {0xF8, 0xF8}, WAIT_START, {}},
        {"cut short", Bytes(reply.begin(), reply.end() - 3), IN_MESSAGE,
         Bytes(reply.begin(), reply.end() - 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(feed(c.wire), c.state) << c.name;
        EXPECT_EQ(received(), c.kept) << c.name;
    }
}

TEST(DumpReceiver, AStatusByteInsideTheReplyCutsItOff) {
    // On MIDI any status byte but a real-time one ends a System Exclusive message: a note
    // from a keyboard merged into MIDI IN must not land among the map's entries, and an F0
    // starts a reply of its own.
    const Bytes reply = tempo_map_reply(2);
    // Nine bytes end inside the ten-byte head, so the foreign status byte arrives while the
    // message is open.
    const Bytes head(reply.begin(), reply.begin() + 9);
    struct Case {
        const char* name;
        Bytes wire;
        DumpState state;
        // Stays true when a whole reply follows the broken one; the reset in feed must clear it,
        // or the last case would fail.
        bool cut;
        Bytes kept;
    } cases[] = {
        {"a note inside, nothing after", concat({head, {0x90, 0x3C, 0x40}}), WAIT_START, true, {}},
        {"a note inside, then the whole reply", concat({head, {0x90, 0x3C, 0x40}, reply}), DONE,
         true, reply},
        {"a new F0 inside starts the reply again", concat({head, reply}), DONE, true, reply},
        {"a song position inside, then its F7",
         concat({head, {0xF2, 0x00, 0x00, 0xF7}}),
         WAIT_START,
         true,
         {}},
        {"no status byte: not cut", reply, DONE, false, reply},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(feed(c.wire), c.state) << c.name;
        EXPECT_EQ(receiver.cut, c.cut) << c.name;
        EXPECT_EQ(received(), c.kept) << c.name;
    }
}

class DumpStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(allocate_map_image());
        // The image outlives each test, since allocate_map_image takes it only once. This gives
        // the bytes past the template a known value, so that comparing the whole image shows a
        // stray write. It must come before fill_default_map, which writes over the start.
        std::memset(mapImage, 0xAA, MAP_IMAGE_SIZE);
        fill_default_map();
        before.assign(mapImage, mapImage + MAP_IMAGE_SIZE);
    }
    Bytes image() const { return Bytes(mapImage, mapImage + MAP_IMAGE_SIZE); }
    Bytes before;
};

TEST_F(DumpStore, AnEndedReplyReplacesTheTempoMapMessageOnly) {
    const Bytes reply = tempo_map_reply(3);
    ASSERT_EQ(feed(reply), DONE);
    ASSERT_TRUE(store_dump_reply(receiver));
    EXPECT_EQ(mapEnd, TEMPO_MAP_AT + reply.size());
    EXPECT_EQ(Bytes(mapImage + TEMPO_MAP_AT, mapImage + mapEnd), reply);
    EXPECT_EQ(mapImage[mapEnd], MESSAGE_END);
    EXPECT_EQ(mapImage[mapEnd + 1], IMAGE_END);
    EXPECT_EQ(Bytes(mapImage, mapImage + TEMPO_MAP_AT), Bytes(before.begin(), before.begin() + 32))
        << "time signature, user bits and offset are kept";
    EXPECT_EQ(entry_slots(), 4u);
    EXPECT_EQ(entry_location(2), 8u);
    EXPECT_EQ(stop_value(), STOP_STOP);
}

TEST_F(DumpStore, AReplyNotEndedTooShortOrWithAnEntryCutLeavesTheImageAlone) {
    const Bytes whole = tempo_map_reply(5);
    // The whole reply has 24 bytes after its head. Losing one leaves 23 and losing three leaves
    // 21, neither a multiple of four, though both still begin with F0 and end with F7.
    Bytes byteLost = whole;
    byteLost.erase(byteLost.begin() + 12);
    Bytes threeLost = whole;
    threeLost.erase(threeLost.begin() + 10, threeLost.begin() + 13);
    for (const Bytes& wire : {Bytes(whole.begin(), whole.end() - 1), Bytes{0xF0, 0xF7},
                              Bytes{0xF0, 0x00, 0x00, 0x2F, 0x02, 0xF7}, byteLost, threeLost}) {
        (void)feed(wire);
        EXPECT_FALSE(store_dump_reply(receiver)) << wire.size();
        EXPECT_EQ(image(), before) << wire.size();
        EXPECT_EQ(mapEnd, TEMPLATE_MAP_END);
    }
}

TEST_F(DumpStore, TheLongestReplyFillsTheImageExactly) {
    // The filler 01 is a data byte, so it neither ends nor cuts the message. The capacity is 4062:
    // from offset 32 it reaches 4094 and leaves just the two end marks, and 4062 - 10 divides by
    // four, so the slots are whole.
    Bytes reply(DUMP_CAPACITY, 0x01);
    reply.front() = 0xF0;
    reply.back() = 0xF7;
    ASSERT_EQ(feed(reply), DONE);
    ASSERT_TRUE(store_dump_reply(receiver));
    EXPECT_EQ(mapEnd, MAP_IMAGE_SIZE - 2);
    EXPECT_EQ(mapImage[MAP_IMAGE_SIZE - 1], IMAGE_END);
}

TEST_F(DumpStore, AReplyTooLongForTheImageIsRefused) {
    // One byte more than fits, so it is the closing F7 that finds no room.
    Bytes reply(DUMP_CAPACITY + 1, 0x01);
    reply.front() = 0xF0;
    reply.back() = 0xF7;
    EXPECT_EQ(feed(reply), OVERFLOW);
    EXPECT_EQ(receiver.length, DUMP_CAPACITY);
    EXPECT_FALSE(store_dump_reply(receiver));
    EXPECT_EQ(image(), before);
    // Once over, the rest of the reply is not taken.
    EXPECT_EQ(take_dump_byte(&receiver, 0xF7), OVERFLOW);
}

TEST(DumpReceiverReset, StartsOverAfterAnyState) {
    (void)feed(tempo_map_reply(1));
    // The reply before this ended as DONE. After the reset a data byte starts nothing, and the F0
    // is itself stored, hence the length of 1.
    reset_dump(&receiver);
    EXPECT_EQ(receiver.state, WAIT_START);
    EXPECT_EQ(take_dump_byte(&receiver, 0x02), WAIT_START);
    EXPECT_EQ(take_dump_byte(&receiver, 0xF0), IN_MESSAGE);
    EXPECT_EQ(receiver.length, 1);
}

}  // namespace
