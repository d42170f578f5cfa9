/*
 * Feeds short scripts to parse_script and checks the Script that comes back: the machine
 * configuration, the drives, the sync box file and the list of timed events. Valid texts go
 * through parse_ok, which turns a parse error into a test failure showing its line and message.
 * Invalid texts go to parse_script directly, because there the reported line is what counts. The
 * last test covers parse_milliseconds alone, which turns decimal milliseconds into whole
 * nanoseconds.
 */
#include <gtest/gtest.h>

#include "scenario/script.h"

using namespace vantor;

namespace {
// The failure recorded here does not stop the calling test, which goes on with an empty Script.
// That is why the tests assert the size of a list before they index it.
Script parse_ok(const std::string& text) {
    ScriptError error;
    auto script = parse_script(text, error);
    EXPECT_TRUE(script) << "line " << error.line << ": " << error.message;
    return script ? *script : Script{};
}
}  // namespace

TEST(ScriptParser, DefaultsWithoutMachineStatements) {
    // A comment and an empty line configure nothing, so everything checked below is a default.
    const Script s = parse_ok("# nothing but a comment\n\n");
    ASSERT_EQ(s.config.cards.size(), 1u);
    EXPECT_EQ(s.config.cards[0].port, 0x330);
    EXPECT_EQ(s.config.cards[0].irq, 2);
    EXPECT_EQ(s.config.cards[0].version, 0x15);
    EXPECT_EQ(s.config.cards[0].revision, 0x10);
    EXPECT_EQ(s.config.pic, PicLayout::dual);
    EXPECT_FALSE(s.config.monochrome);
    EXPECT_EQ(s.config.limit, 600000 * NS_PER_MS);
    EXPECT_TRUE(s.events.empty());
}

TEST(ScriptParser, MachineStatements) {
    const Script s =
        parse_ok("pic single\nvideo mono\ncard 300 irq 5 version 15 revision 0\ncard 330 irq 0 "
                 "version 20 revision 10\n"
                 "card 320 mute\ncard 310 noanswer\nirqnoise 5 every 2.5\ncable\ndrive A floppy\n"
                 "env COMSPEC /bin/sh -c  x\nlimit 1500\nmask FF FF\n");
    EXPECT_EQ(s.config.pic, PicLayout::single);
    EXPECT_TRUE(s.config.monochrome);
    // Four card statements give four cards, not five: the default card is there only when the
    // script names none.
    ASSERT_EQ(s.config.cards.size(), 4u);
    // Ports, versions, revisions and masks are read as hexadecimal without a prefix, so "card 300"
    // is port 0x300.
    EXPECT_EQ(s.config.cards[0].port, 0x300);
    EXPECT_EQ(s.config.cards[0].irq, 5);
    EXPECT_EQ(s.config.cards[0].revision, 0x00);
    EXPECT_EQ(s.config.cards[1].irq, 0);
    EXPECT_EQ(s.config.cards[1].version, 0x20);
    EXPECT_EQ(s.config.cards[2].answer, CardConfig::Answer::mute);
    EXPECT_EQ(s.config.cards[3].answer, CardConfig::Answer::noanswer);
    ASSERT_EQ(s.config.irqNoise.size(), 1u);
    // 2.5 ms is 2,500,000 ns.
    EXPECT_EQ(s.config.irqNoise[0].every, 2'500'000);
    EXPECT_TRUE(s.config.cable);
    ASSERT_EQ(s.drives.size(), 1u);
    EXPECT_EQ(s.drives[0], (std::pair<char, std::string>{'A', "floppy"}));
    ASSERT_EQ(s.config.env.size(), 1u);
    // The value is the rest of the line as written: both spaces before the x survive.
    EXPECT_EQ(s.config.env[0].second, "/bin/sh -c  x");
    EXPECT_EQ(s.config.limit, 1500 * NS_PER_MS);
    EXPECT_EQ(s.config.masterMask, 0xFF);
    EXPECT_EQ(s.config.slaveMask, 0xFF);
}

TEST(ScriptParser, TheSyncBoxWithAndWithoutItsMemoryFile) {
    const Script bare = parse_ok("syncbox\n");
    EXPECT_TRUE(bare.config.syncbox);
    EXPECT_TRUE(bare.syncboxFile.empty());
    // The file name runs to the end of the line. Blanks around it are dropped, the one inside it
    // stays.
    const Script kept = parse_ok("syncbox  box memory.txt \ncable\n");
    EXPECT_TRUE(kept.config.syncbox);
    EXPECT_EQ(kept.syncboxFile, "box memory.txt");
    EXPECT_TRUE(kept.config.cable);
    EXPECT_FALSE(parse_ok("cable\n").config.syncbox);
}

TEST(ScriptParser, TimedStatements) {
    const Script s =
        parse_ok("at 10 key Space Esc a F2 Alt-F KP+\nat 10 type Hi #1\nat 20.32 midi 90 3C 40\n"
                 "at 30 midi@300 F8\nat 40 screen   # first screen\nat 50 key #\nat 60 stop\n");
    ASSERT_EQ(s.events.size(), 7u);
    // A key word has the scan code in the high byte and the character in the low byte. F2 and
    // Alt-F have no character, so their low byte is 0: 0x3C00 and 0x2100.
    EXPECT_EQ(s.events[0].keys,
              (std::vector<std::uint16_t>{0x3920, 0x011B, 0x1E61, 0x3C00, 0x2100, 0x4E2B}));
    // One key per character, the space included. The # of "#1" is typed here, while the one after
    // "screen" below starts a comment.
    EXPECT_EQ(s.events[1].keys,
              (std::vector<std::uint16_t>{0x2348, 0x1769, 0x3920, 0x0423, 0x0231}));
    EXPECT_EQ(s.events[2].kind, ScriptEvent::Kind::midi);
    EXPECT_EQ(s.events[2].at, 20'320'000);
    EXPECT_EQ(s.events[2].bytes, (std::vector<std::uint8_t>{0x90, 0x3C, 0x40}));
    // Plain midi leaves the port unset; midi@300 names port 0x300.
    EXPECT_FALSE(s.events[2].port);
    EXPECT_EQ(s.events[3].port, 0x300);
    EXPECT_EQ(s.events[4].kind, ScriptEvent::Kind::screen);
    EXPECT_EQ(s.events[5].keys, (std::vector<std::uint16_t>{0x0423}));
    EXPECT_EQ(s.events[6].kind, ScriptEvent::Kind::stop);
}

TEST(ScriptParser, BadScriptsNameTheLine) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"cable\nfloppy\n", 2},             // unknown statement
        {"at 10 key Space\ncable\n", 2},    // machine statement after a timed one
        {"at 20 key a\nat 10 key b\n", 2},  // time goes back
        {"at 10 key Shift-A\n", 1},         // unknown key
        {"at 10 midi 90 3G\n", 1},          // not hexadecimal
        {"at 10 midi 100\n", 1},            // not a byte
        {"at x key a\n", 1},
        {"card 330 irq 9\n", 1},                  // the bus has lines 2-7
        {"card 330 irq 2\ncard 331 irq 3\n", 2},  // overlapping ports
        {"pic triple\n", 1},
        {"irqnoise 5 each 10\n", 1},
        {"at 10 dance\n", 1},
        {"at 10 screen now\n", 1},
        {"limit -5\n", 1},
    };
    for (const Case& c : cases) {
        ScriptError error;
        EXPECT_FALSE(parse_script(c.text, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        // The wording is left open; there only has to be some.
        EXPECT_FALSE(error.message.empty());
    }
}

// The result counts nanoseconds, so six decimals are the limit: 0.000001 is 1, and a seventh
// decimal is refused rather than rounded.
TEST(ScriptParser, MillisecondsAreExact) {
    EXPECT_EQ(parse_milliseconds("0"), 0);
    EXPECT_EQ(parse_milliseconds("1.5"), 1'500'000);
    EXPECT_EQ(parse_milliseconds("0.32"), 320'000);
    EXPECT_EQ(parse_milliseconds("0.000001"), 1);
    EXPECT_FALSE(parse_milliseconds("1."));
    EXPECT_FALSE(parse_milliseconds("1.0000001"));
    EXPECT_FALSE(parse_milliseconds("1e3"));
    EXPECT_FALSE(parse_milliseconds("-5"));
    // The sign itself is refused, even where the value would be zero.
    EXPECT_FALSE(parse_milliseconds("-0"));
    EXPECT_FALSE(parse_milliseconds("-10000000000000"));  // once overflowed before the range check
}
