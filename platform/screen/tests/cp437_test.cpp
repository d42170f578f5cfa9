// Characters typed at a UTF-8 terminal back to code page 437, and the console's teletype text.
#include <gtest/gtest.h>

#include "screen/console_text.h"
#include "screen/cp437.h"

namespace vantor {
namespace {

TEST(Cp437, EveryGlyphComesBackToItsCode) {
    // Each code's glyph is unique except the blanks, so the way back must find the code.
    for (int code = 1; code < 255; ++code) {
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(code))), code)
            << code;
    }
}

TEST(Cp437, SpotChecks) {
    struct {
        int code;
        const char* utf8;
    } cases[] = {
        {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xBA, "\u2551"}, {0xB0, "\u2591"},
        {0xDB, "\u2588"}, {0x16, "\u25AC"}, {0x01, "\u263A"}, {0x7F, "\u2302"},
        {0x81, "\u00FC"}, {0xE1, "\u00DF"}, {0xFB, "\u221A"}, {0x41, "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp437_to_utf8(static_cast<std::uint8_t>(c.code)), c.utf8) << c.code;
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);  // no euro sign on the PC
    EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
}

TEST(ConsoleText, TeletypeControlsStayControlsOtherCodesShowGlyphs) {
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"Recording measure 3, beat 1.\r", "Recording measure 3, beat 1.\r"},
        {"a\bb\tc\n\a", "a\bb\tc\n\a"},
        {"\xc9\xcd\xbb", "\u2554\u2550\u2557"},
        {"\x16\x16", "\u25AC\u25AC"},             // the sound module's small bars
        {std::string("\x00\x1b", 2), " \u2190"},  // no escape sequence gets through
        {"\x7f\xff", "\u2302\u00A0"},
    };
    for (const auto& c : cases) EXPECT_EQ(console_text(c.in), c.out) << c.in;
}

TEST(ConsoleText, ClearScreenIsPlainWhenNotATerminal) {
    EXPECT_EQ(console_clear_text(false).find('\033'), std::string_view::npos);
    EXPECT_NE(console_clear_text(true).find("\033[2J"), std::string_view::npos);
}

}  // namespace
}  // namespace vantor
