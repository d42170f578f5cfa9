// Code page 437 both ways: glyphs to Unicode, and characters typed at a UTF-8 terminal back.
#include <gtest/gtest.h>

#include "pc/cp437.h"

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

}  // namespace
}  // namespace vantor
