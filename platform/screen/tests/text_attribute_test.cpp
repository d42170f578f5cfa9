// Attribute bytes to what the terminal shows.
#include <gtest/gtest.h>

#include "screen/text_attribute.h"

namespace vantor {
namespace {

TEST(TextAttribute, ColourNibblesAndBlink) {
    struct { int attribute; int fg; int bg; bool blink; } cases[] = {
        {0x07, 7, 0, false}, {0x1F, 15, 1, false}, {0x4E, 14, 4, false},
        {0x70, 0, 7, false}, {0x8C, 12, 0, true},  {0xF1, 1, 7, true},
    };
    for (const auto& c : cases) {
        const CellLook look = colour_cell_look(static_cast<std::uint8_t>(c.attribute));
        EXPECT_EQ(look.foreground, c.fg) << c.attribute;
        EXPECT_EQ(look.background, c.bg) << c.attribute;
        EXPECT_EQ(look.blink, c.blink) << c.attribute;
    }
}

TEST(TextAttribute, AdapterColoursToTerminalColours) {
    // blue, red, cyan, brown and their bright forms swap red and blue; grey stays.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(terminal_colour(c), expected[c]) << c;
}

TEST(TextAttribute, MonochromePatterns) {
    struct { int attribute; int fg; int bg; bool underline; bool hidden; } cases[] = {
        {0x07, 7, 0, false, false},  {0x0F, 15, 0, false, false}, {0x70, 0, 7, false, false},
        {0x01, 7, 0, true, false},   {0x09, 15, 0, true, false},  {0x00, 0, 0, false, true},
        {0x77, 0, 0, false, true},   {0x1F, 15, 0, false, false},
    };
    for (const auto& c : cases) {
        const CellLook look = mono_cell_look(static_cast<std::uint8_t>(c.attribute));
        EXPECT_EQ(look.foreground, c.fg) << c.attribute;
        EXPECT_EQ(look.background, c.bg) << c.attribute;
        EXPECT_EQ(look.underline, c.underline) << c.attribute;
        EXPECT_EQ(look.hidden, c.hidden) << c.attribute;
    }
}

}  // namespace
}  // namespace vantor
