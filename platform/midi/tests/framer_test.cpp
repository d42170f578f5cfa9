// The framer turns a wire's bytes into whole messages; these are the byte strings where a
// framer goes wrong: running status, real-time bytes inside messages, System Exclusive cut
// short or never ended, data before any status, stray and undefined bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/midi_framer.h"

using namespace vantor;

namespace {

struct Emitted {
    std::vector<std::uint8_t> bytes;
    Nanos start;
    bool operator==(const Emitted&) const = default;
};

// Makes failures readable: a note on that began with the first byte shows as "[ 90 3C 40 @1]".
std::string show(const std::vector<Emitted>& messages) {
    std::string text;
    char hex[8];
    for (const auto& m : messages) {
        text += "[";
        // The comma makes print and append one loop body. Each byte takes three characters and the
        // terminator, which fits in `hex`.
        for (auto b : m.bytes) std::snprintf(hex, sizeof hex, " %02X", b), text += hex;
        text += " @" + std::to_string(m.start) + "]";
    }
    return text;
}

// Bytes are fed at 1, 2, 3... so a message's start names its first wire byte.
std::vector<Emitted> frame(const std::vector<std::uint8_t>& wire, std::size_t* dropped = nullptr) {
    std::vector<Emitted> out;
    // Messages are copied out of the framer's buffer in the order they are emitted, which need not
    // be the order of their starts.
    MidiFramer framer([&](const std::uint8_t* bytes, std::size_t size, Nanos start) {
        out.push_back({std::vector<std::uint8_t>(bytes, bytes + size), start});
    });
    Nanos t = 0;
    // The time is raised before the call, so the byte at index 0 has time 1 and the one at index 3
    // has time 4.
    for (auto b : wire) framer.feed(b, ++t);
    if (dropped) *dropped = framer.dropped();
    return out;
}

// `expected` is in order of emission: a clock at 2 inside a note begun at 1 comes first. `dropped`
// counts wire bytes, not messages: 90 3C cut off by a new status counts 2, but a lone 3E under
// running status counts 1, because its status byte already went out with the note before.
struct Case {
    const char* what;
    std::vector<std::uint8_t> wire;
    std::vector<Emitted> expected;
    std::size_t dropped;
};

}  // namespace

TEST(MidiFramer, TableOfWireStrings) {
    const std::vector<Case> cases = {
        {"note on", {0x90, 0x3C, 0x40}, {{{0x90, 0x3C, 0x40}, 1}}, 0},
        {"running status is expanded, starting at the first data byte",
         {0x90, 0x3C, 0x40, 0x3E, 0x40, 0x40, 0x00},
         {{{0x90, 0x3C, 0x40}, 1}, {{0x90, 0x3E, 0x40}, 4}, {{0x90, 0x40, 0x00}, 6}},
         0},
        {"two-byte messages keep running status",
         {0xC5, 0x01, 0x02, 0xD0, 0x7F},
         {{{0xC5, 0x01}, 1}, {{0xC5, 0x02}, 3}, {{0xD0, 0x7F}, 4}},
         0},
        {"clock inside a note goes out at once, the note stays whole",
         {0x90, 0xF8, 0x3C, 0xFE, 0x40},
         {{{0xF8}, 2}, {{0xFE}, 4}, {{0x90, 0x3C, 0x40}, 1}},
         0},
        {"real-time inside System Exclusive",
         {0xF0, 0x7D, 0xF8, 0x01, 0xF7},
         {{{0xF8}, 3}, {{0xF0, 0x7D, 0x01, 0xF7}, 1}},
         0},
        {"real-time does not cancel running status",
         {0x80, 0x3C, 0x00, 0xFA, 0x3E, 0x00},
         {{{0x80, 0x3C, 0x00}, 1}, {{0xFA}, 4}, {{0x80, 0x3E, 0x00}, 5}},
         0},
        {"data before any status is dropped",
         {0x3C, 0x40, 0x90, 0x3C, 0x40},
         {{{0x90, 0x3C, 0x40}, 3}},
         2},
        {"a status cuts off an unfinished message",
         {0x90, 0x3C, 0xB0, 0x07, 0x64},
         {{{0xB0, 0x07, 0x64}, 3}},
         2},
        {"an unfinished running-status message counts only its wire bytes",
         {0x90, 0x3C, 0x40, 0x3E, 0x80, 0x3C, 0x00},
         {{{0x90, 0x3C, 0x40}, 1}, {{0x80, 0x3C, 0x00}, 5}},
         1},
        {"System Exclusive never ended, cut off by a note",
         {0xF0, 0x7D, 0x00, 0x90, 0x3C, 0x40},
         {{{0x90, 0x3C, 0x40}, 4}},
         3},
        {"a stray end of exclusive is dropped",
         {0xF7, 0x90, 0x3C, 0x40},
         {{{0x90, 0x3C, 0x40}, 2}},
         1},
        {"system common cancels running status",
         {0x90, 0x3C, 0x40, 0xF3, 0x05, 0x3E, 0x40},
         {{{0x90, 0x3C, 0x40}, 1}, {{0xF3, 0x05}, 4}},
         2},
        {"song position and tune request",
         {0xF2, 0x10, 0x02, 0xF6},
         {{{0xF2, 0x10, 0x02}, 1}, {{0xF6}, 4}},
         0},
        {"undefined F4 and F5 carry nothing and cancel running status",
         {0x90, 0x3C, 0x40, 0xF4, 0x3C, 0xF5},
         {{{0x90, 0x3C, 0x40}, 1}},
         3},
        {"System Exclusive after System Exclusive",
         {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7},
         {{{0xF0, 0x01, 0xF7}, 1}, {{0xF0, 0x02, 0x03, 0xF7}, 4}},
         0},
        {"System Exclusive cancels running status",
         {0x90, 0x3C, 0x40, 0xF0, 0xF7, 0x3C, 0x40},
         {{{0x90, 0x3C, 0x40}, 1}, {{0xF0, 0xF7}, 4}},
         2},
    };
    for (const Case& c : cases) {
        std::size_t dropped = 0;
        // Each row gets a new framer, so no running status, open message or count carries over
        // from the row before.
        const auto got = frame(c.wire, &dropped);
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(got, c.expected) << c.what << ": got " << show(got);
        EXPECT_EQ(dropped, c.dropped) << c.what;
    }
}

TEST(MidiFramer, SystemExclusiveUpToTheLimitPassesAndLongerIsDroppedWhole) {
    // The largest the suite sends is a 4096-byte map image: it must go through unchanged.
    std::vector<std::uint8_t> longest{0xF0};
    // The size includes the F0 already there, so with the F7 added below the message is exactly
    // SYSEX_MAX bytes. The filler must stay below 0x80, or it would be a status and cut the
    // message off.
    longest.resize(MidiFramer::SYSEX_MAX - 1, 0x55);
    longest.push_back(0xF7);
    std::vector<std::uint8_t> wire = longest;
    std::size_t dropped = 0;
    auto got = frame(wire, &dropped);
    // Must stop the test on failure, since got[0] is read next.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, longest);
    EXPECT_EQ(dropped, 0u);

    // One byte more: nothing cut short goes out, and the framer is sound afterwards.
    std::vector<std::uint8_t> tooLong{0xF0};
    // One filler byte more than before, which makes SYSEX_MAX + 1 bytes with the F7.
    tooLong.resize(MidiFramer::SYSEX_MAX, 0x55);
    tooLong.push_back(0xF7);
    wire = tooLong;
    // The note shows that the framer takes up the next message after giving up the long one.
    wire.insert(wire.end(), {0x90, 0x3C, 0x40});
    got = frame(wire, &dropped);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, (std::vector<std::uint8_t>{0x90, 0x3C, 0x40}));
    // The whole message counts as dropped, with its F0 and F7, and not just the part beyond the
    // limit.
    EXPECT_EQ(dropped, tooLong.size());
}

TEST(MidiFramer, EveryByteStringIsSafeAndYieldsOnlyWellFormedMessages) {
    // Pseudo-random garbage: every message that comes out has the length its status says,
    // data bytes below 0x80, and System Exclusive framed by F0 ... F7.
    std::uint32_t seed = 12345;
    std::vector<std::uint8_t> wire;
    for (int i = 0; i < 200000; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, and the seed is fixed, so each run
        // feeds the same bytes and a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat
        // quickly: the lowest eight come round again after 256 steps.
        wire.push_back(static_cast<std::uint8_t>(seed >> 16));
    }
    std::size_t total = 0;
    for (const auto& m : frame(wire)) {
        // Has to come before bytes[0] and back(), which are undefined on an empty vector.
        ASSERT_FALSE(m.bytes.empty());
        const std::uint8_t status = m.bytes[0];
        // Also catches a running-status message sent on without its status, as it would begin with
        // a data byte.
        ASSERT_GE(status, 0x80);
        // Handled first because its length is not fixed by the status. A lone F0 fails here too,
        // since its last byte is then F0.
        if (status == 0xF0) {
            EXPECT_EQ(m.bytes.back(), 0xF7);
            EXPECT_LE(m.bytes.size(), MidiFramer::SYSEX_MAX);
            // Leaves out the first and last byte, which are the frame and are 0x80 or above.
            for (std::size_t i = 1; i + 1 < m.bytes.size(); ++i) ASSERT_LT(m.bytes[i], 0x80);
        } else if (status >= 0xF8) {
            EXPECT_EQ(m.bytes.size(), 1u);
        } else {
            // midi_data_length leaves out the status byte, hence the one added: a note on has two
            // data bytes and three in all.
            ASSERT_EQ(static_cast<int>(m.bytes.size()), midi_data_length(status) + 1);
            for (std::size_t i = 1; i < m.bytes.size(); ++i) ASSERT_LT(m.bytes[i], 0x80);
        }
        ++total;
    }
    // Without this, a framer that emitted nothing would pass, as the checks above run only on
    // messages that came out.
    EXPECT_GT(total, 1000u);
}
