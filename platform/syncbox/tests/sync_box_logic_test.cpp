// The box's message logic: framing its MIDI IN, what each message does to its memory, and its
// memory file's text.
#include <gtest/gtest.h>

#include "syncbox/sync_box_logic.h"

namespace {

using namespace vantor::syncbox;

// Fifteen bytes, the exact length that user bits must have: five of head, nine of data and the F7.
const Bytes USER_BITS = {0xF0, 0x7F, 0x00, 0x01, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0xF7};
const Bytes OFFSET = {0xF0, 0x7E, 0x00, 0x04, 0x00, 0x00, 0x61, 2, 3, 4, 0, 0, 0, 0xF7};
const Bytes STOP = {0xF0, 0x7E, 0x00, 0x04, 0x04, 0x00, 0xF7};
const Bytes DUMP_REQUEST = {0xF0, 0x00, 0x00, 0x2F, 0x01, 0xF7};
// Ten bytes of head and start, two entries of four and the four-byte end entry make 22, so (22 -
// 14) % 4 is 0 and the length is accepted.
const Bytes TWO_ENTRY_MAP = {0xF0, 0x00, 0x00, 0x2F, 0x02, 0x20, 0x00, 0x1E, 0x60, 0x00, 0x00,
                             0x00, 0x0C, 0x03, 0x10, 0x00, 0x08, 0x07, 0x7F, 0x7F, 0x0C, 0xF7};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Bytes> frame(const Bytes& wire) {
    // One framer serves the whole wire, so whatever state a broken message leaves behind is
    // carried into the next one.
    MessageFramer framer;
    std::vector<Bytes> messages;
    for (std::uint8_t b : wire)
        if (auto m = framer.take(b)) messages.push_back(*m);
    return messages;
}

TEST(SyncBoxFramer, FramesSystemExclusiveMessagesOnly) {
    const Bytes longMessage = [] {
        // 4097 bytes: the F0 and 4095 data bytes fill the capacity exactly, and the F7 is the byte
        // that finds no room. The message is dropped whole, and the F0 of the next one clears the
        // too-long mark.
        Bytes m(MESSAGE_CAPACITY + 1, 0x01);
        m.front() = 0xF0;
        m.back() = 0xF7;
        return m;
    }();
    struct Case {
        const char* name;
        Bytes wire;
        std::vector<Bytes> messages;
    } cases[] = {
        {"one message", STOP, {STOP}},
        {"two back to back", concat({STOP, DUMP_REQUEST}), {STOP, DUMP_REQUEST}},
        {"notes and clocks around it", concat({{0x90, 0x3C, 0x40, 0xF8}, STOP, {0xFE}}), {STOP}},
        {"real-time bytes inside", {0xF0, 0x7E, 0xF8, 0x00, 0x04, 0xFE, 0x04, 0x00, 0xF7}, {STOP}},
        {"a note cuts a message off",
         concat({{0xF0, 0x7E, 0x00, 0x90, 0x3C, 0x40, 0xF7}, STOP}),
         {STOP}},
        {"a new F0 starts over", concat({{0xF0, 0x01, 0x02}, STOP}), {STOP}},
        {"a lone F7", {0xF7}, {}},
        {"too long for the box", concat({longMessage, STOP}), {STOP}},
    };
    // When 0x90 cuts a message off the framer stops collecting, so the 3C, 40 and F7 after it are
    // ignored until the next F0. F8 and FE are passed over before any state is touched, which is
    // why STOP comes out unbroken around them.
    for (const Case& c : cases) EXPECT_EQ(frame(c.wire), c.messages) << c.name;
}

TEST(SyncBoxMessages, EachMessageDoesItsOwnThing) {
    struct Case {
        const char* name;
        Bytes message;
        Taken taken;
        bool (*check)(const Memory&);
    } cases[] = {
        {"user bits", USER_BITS, Taken::stored,
         [](const Memory& m) { return m.userBits == USER_BITS && !m.writing; }},
        {"offset starts writing", OFFSET, Taken::stored,
         [](const Memory& m) { return m.offset == OFFSET && m.writing; }},
        {"tempo map", TWO_ENTRY_MAP, Taken::stored,
         [](const Memory& m) { return m.tempoMap == TWO_ENTRY_MAP; }},
        {"a map cut between entries", Bytes(TWO_ENTRY_MAP.begin(), TWO_ENTRY_MAP.end() - 3),
         Taken::nothing, [](const Memory& m) { return m.tempoMap == factory_tempo_map(); }},
        {"dump request", DUMP_REQUEST, Taken::dumpWanted,
         [](const Memory& m) { return m.tempoMap == factory_tempo_map(); }},
        {"another maker's message",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7},
         Taken::nothing,
         [](const Memory& m) { return m.userBits.empty() && m.offset.empty(); }},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so finding the factory map or empty fields shows that the message
        // left them alone.
        Memory memory;
        EXPECT_EQ(apply_message(memory, c.message), c.taken) << c.name;
        EXPECT_TRUE(c.check(memory)) << c.name;
    }
}

TEST(SyncBoxMessages, StopEndsWriting) {
    Memory memory;
    apply_message(memory, OFFSET);
    // writing starts out false, so the check after the stop would prove nothing unless the offset
    // had set it.
    ASSERT_TRUE(memory.writing);
    EXPECT_EQ(apply_message(memory, STOP), Taken::stored);
    EXPECT_FALSE(memory.writing);
    EXPECT_EQ(memory.offset, OFFSET);
}

TEST(SyncBoxMemoryText, RoundTripsWhatTheBoxKeeps) {
    Memory memory;
    apply_message(memory, USER_BITS);
    apply_message(memory, OFFSET);
    apply_message(memory, TWO_ENTRY_MAP);
    const std::string text = memory_text(memory);
    // Each byte is two capital hex digits, 2 as 02, with one space between bytes and none before
    // the line end.
    EXPECT_NE(text.find("F0 7E 00 04 00 00 61 02 03 04 00 00 00 F7\n"), std::string::npos);
    Memory back;
    std::vector<int> bad;
    parse_memory_text(text, back, bad);
    EXPECT_TRUE(bad.empty());
    EXPECT_EQ(back.userBits, USER_BITS);
    EXPECT_EQ(back.offset, OFFSET);
    EXPECT_EQ(back.tempoMap, TWO_ENTRY_MAP);
    // The offset line sets writing on the parser's trial copy, just as it does over MIDI; the
    // parser clears it before keeping the copy.
    EXPECT_FALSE(back.writing) << "a box switched on is not writing";
}

TEST(SyncBoxMemoryText, LinesThatAreNoMemoryAreReportedAndSkipped) {
    const std::string text =
        "# a comment\n"
        "\n"
        "F0 00 00 2F 02 20 00 1E 60 00 00 00 0C 03 10 00 08 07 7F 7F 0C F7  # two entries\n"
        "F0 00 00 2F 01 F7\n"     // a request is nothing to keep
        "F0 7E 00 04 04 00 F7\n"  // nor is a stop
        "F0 7F 00 01 02 0G F7\n"  // not hexadecimal
        "F07F\n"                  // not separated
        "F0 7F 00 01 02 01 02 03 04 05 06 07 08 00 F7\n";
    Memory memory;
    std::vector<int> bad;
    parse_memory_text(text, memory, bad);
    EXPECT_EQ(bad, (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(memory.tempoMap, TWO_ENTRY_MAP);
    EXPECT_EQ(memory.userBits, USER_BITS);
}

TEST(SyncBoxMemoryText, AMessageWithAStatusByteInsideIsNoMemory) {
    // The box learns its messages from MIDI, where a status byte ends a message and real-time
    // bytes are not part of one; a hand-written line with such a byte inside would be sent
    // back as a reply that is no System Exclusive message (an early F7 ends it on the wire,
    // an FE or FF would land among the map's own end marks).
    const std::string text = "F0 00 00 2F 02 20 00 1E 60 00 00 00 0C 03 10 00 08 07 7F 7F 0C F7\n"
                             "F0 00 00 2F 02 20 00 1E 60 00 00 00 F7 03 7F 7F 0B F7\n"
                             "F0 00 00 2F 02 20 00 1E 60 00 00 00 FE 03 7F 7F 0B F7\n"
                             "F0 00 00 2F 02 20 00 1E 60 00 00 00 90 03 7F 7F 0B F7\n"
                             "F0 7F 00 01 02 01 02 03 04 05 06 07 FF 00 F7\n"
                             "F0 7E 00 04 00 00 E1 02 03 04 00 00 00 F7\n";
    Memory memory;
    std::vector<int> bad;
    parse_memory_text(text, memory, bad);
    // The refused lines have the right head and length for their kind, 18 bytes for the maps, 15
    // for the user bits and 14 for the offset, so only the check for data bytes turns them away.
    EXPECT_EQ(bad, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(memory.tempoMap, TWO_ENTRY_MAP);
    EXPECT_TRUE(memory.userBits.empty());
    EXPECT_TRUE(memory.offset.empty());
}

}  // namespace
