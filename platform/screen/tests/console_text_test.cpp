// The console's teletype text: controls stay controls, other codes show their glyphs.
#include <gtest/gtest.h>

#include "screen/console_text.h"

namespace vantor {
namespace {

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
