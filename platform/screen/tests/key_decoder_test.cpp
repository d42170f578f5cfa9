// The key decoder against what real terminals send: xterm (normal and application cursor
// mode, modifiers), vt220, the linux console, rxvt, and the timing of a lone Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/key_decoder.h"

namespace vantor {
namespace {

std::vector<std::uint16_t> drain(KeyDecoder& decoder) {
    std::vector<std::uint16_t> keys;
    while (decoder.has_key()) {
        keys.push_back(decoder.front());
        decoder.pop();
    }
    return keys;
}

// Feeds the bytes at once, then lets the Esc delay pass.
std::vector<std::uint16_t> decode(const std::string& bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes, 0);
    decoder.expire(KeyDecoder::ESC_DELAY);
    return drain(decoder);
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::uint16_t> keys;
};

class KeySequences : public ::testing::TestWithParam<Case> {};

TEST_P(KeySequences, DecodeToBiosKeyWords) {
    const Case& c = GetParam();
    EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

const Case CASES[] = {
    // Plain characters with the scan codes of their keys.
    {"letters", "aZ", {0x1E61, 0x2C5A}},
    {"digits", "1290", {0x0231, 0x0332, 0x0A39, 0x0B30}},
    {"shifted punctuation", "!@(_", {0x0221, 0x0340, 0x0A28, 0x0C5F}},
    {"space", " ", {0x3920}},
    {"plus and minus are the keypad keys", "+-", {0x4E2B, 0x4A2D}},
    {"equals stays on the main keyboard", "=", {0x0D3D}},
    {"enter as CR and as LF", "\r\n", {0x1C0D, 0x1C0D}},
    {"backspace as DEL and as BS", "\x7f\x08", {0x0E08, 0x0E08}},
    {"tab", "\t", {0x0F09}},
    {"ctrl letters", "\x01\x1a", {0x1E01, 0x2C1A}},
    // Cursor keys: xterm normal mode, application mode, with a modifier (taken as plain).
    {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"ctrl-up is up", "\x1b[1;5A", {0x4800}},
    {"home end xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"home end vt220 and linux", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}},
    {"home end rxvt", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}},
    {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    // Function keys.
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F1-F4 vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F5-F10",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {"linux console F1-F5",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"shift-F1 ctrl-F5 alt-F10", "\x1b[1;2P\x1b[15;5~\x1b[21;3~", {0x5400, 0x6200, 0x7100}},
    {"old xterm shift-F1", "\x1bO2P", {0x5400}},
    {"F11 F12", "\x1b[23~\x1b[24~", {0x8500, 0x8600}},
    {"shift-tab", "\x1b[Z", {0x0F00}},
    // Application keypad.
    {"keypad plus minus enter", "\x1bOk\x1bOm\x1bOM", {0x4E2B, 0x4A2D, 0x1C0D}},
    {"keypad digits", "\x1bOp\x1bOw", {0x5230, 0x4737}},
    // Alt: ESC then the key.
    {"alt letters", "\x1bv\x1bX", {0x2F00, 0x2D00}},
    {"alt digits",
     "\x1b"
     "1\x1b"
     "0",
     {0x7800, 0x8100}},
    {"alt-O and alt-[ cut short by the delay", "\x1bO", {0x1800}},
    // Esc.
    {"lone esc", "\x1b", {0x011B}},
    {"esc esc", "\x1b\x1b", {0x011B, 0x011B}},
    {"esc then a key without alt form", "\x1b.", {0x011B, 0x342E}},
    // What must not turn into keys.
    {"unknown sequences vanish",
     "\x1b[99~\x1b[I\x1b[?1;2c"
     "a",
     {0x1E61}},
    {"a sequence cut by a control byte", "\x1b[1\r", {0x1C0D}},
    {"a sequence cut by esc", "\x1b[1\x1b[A", {0x4800}},
    {"an unfinished sequence after the delay is dropped", "\x1b[1;", {}},
    {"endless parameters are dropped", "\x1b[" + std::string(100, '1') + "~x", {0x2D78}},
    // UTF-8 typed characters that code page 437 has arrive with scan code 0.
    {"utf8 in cp437", "\xc3\xa9\xc2\xa3", {0x0082, 0x009C}},
    {"utf8 outside cp437",
     "\xe2\x82\xac"
     "a",
     {0x1E61}},
    {"broken utf8",
     "\xc3"
     "a\xff"
     "b",
     {0x1E61, 0x3062}},
};

INSTANTIATE_TEST_SUITE_P(Terminals, KeySequences, ::testing::ValuesIn(CASES));

// "Café ñ €": the two letters the code page has arrive as its codes; the euro sign, which it
// lacks, is counted as refused (the front end rings the bell for it) and gives no key.
TEST(KeyDecoderCodePage, CharactersTheCodePageLacksAreCountedAsRefused) {
    KeyDecoder decoder;
    decoder.feed("Caf\xc3\xa9 \xc3\xb1 \xe2\x82\xac!", 0);
    EXPECT_EQ(drain(decoder), (std::vector<std::uint16_t>{0x2E43, 0x1E61, 0x2166, 0x0082, 0x3920,
                                                          0x00A4, 0x3920, 0x0221}));
    EXPECT_EQ(decoder.refused(), 1u);
}

TEST(KeyDecoderTiming, LoneEscWaitsForTheDelayOnly) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 1000);
    EXPECT_EQ(decoder.deadline(), 1000 + KeyDecoder::ESC_DELAY);
    decoder.expire(1000 + KeyDecoder::ESC_DELAY - 1);
    EXPECT_FALSE(decoder.has_key());
    decoder.expire(1000 + KeyDecoder::ESC_DELAY);
    EXPECT_EQ(drain(decoder), std::vector<std::uint16_t>{0x011B});
    EXPECT_EQ(decoder.deadline(), NEVER);
}

TEST(KeyDecoderTiming, SequenceSplitAcrossReadsWithinTheDelay) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 0);
    decoder.feed("[", 10 * NS_PER_MS);
    decoder.feed("2", 20 * NS_PER_MS);
    decoder.feed("~", 30 * NS_PER_MS);  // each byte renews the delay
    EXPECT_EQ(drain(decoder), std::vector<std::uint16_t>{0x5200});
}

TEST(KeyDecoderTiming, KeyAfterTheDelayIsNotAlt) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 0);
    decoder.feed("x", KeyDecoder::ESC_DELAY + 1);  // expire() never called in between
    EXPECT_EQ(drain(decoder), (std::vector<std::uint16_t>{0x011B, 0x2D78}));
}

TEST(KeyDecoderLimits, APasteBeyondTheQueueIsDropped) {
    KeyDecoder decoder;
    decoder.feed(std::string(KeyDecoder::MAX_WAITING + 50, 'q'), 0);
    EXPECT_EQ(decoder.waiting(), KeyDecoder::MAX_WAITING);
    decoder.pop();
    decoder.feed("w", 1);
    EXPECT_EQ(decoder.waiting(), KeyDecoder::MAX_WAITING);
}

}  // namespace
}  // namespace vantor
