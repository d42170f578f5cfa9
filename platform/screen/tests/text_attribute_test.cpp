// Attribute bytes to what the terminal shows.
#include <gtest/gtest.h>

#include "screen/text_attribute.h"

namespace vantor {
namespace {

TEST(TextAttribute, ColourNibblesAndBlink) {
    struct {
        int attribute;
        int fg;
        int bg;
        bool blink;
    } cases[] = {
        {0x07, 7, 0, false}, {0x1F, 15, 1, false}, {0x4E, 14, 4, false},
        {0x70, 0, 7, false}, {0x8C, 12, 0, true},  {0xF1, 1, 7, true},
    };
    // For 0xF1 the low nibble gives foreground 1, 0xF1 >> 4 is 15 and the mask with 7 leaves
    // background 7; the bit masked off comes back as blink.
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
    // Brown, 6, becomes 3, and its bright form, 14, becomes 3 + 8 = 11: the low three bits are
    // looked up and intensity is added on top.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(terminal_colour(c), expected[c]) << c;
}

TEST(TextAttribute, MonochromePatterns) {
    struct {
        int attribute;
        int fg;
        int bg;
        bool underline;
        bool hidden;
    } cases[] = {
        {0x07, 7, 0, false, false}, {0x0F, 15, 0, false, false}, {0x70, 0, 7, false, false},
        {0x01, 7, 0, true, false},  {0x09, 15, 0, true, false},  {0x00, 0, 0, false, true},
        {0x77, 0, 0, false, true},  {0x1F, 15, 0, false, false},
    };
    // 0x1F is foreground 7 on background 1, neither reverse nor hidden, so the background is
    // dropped and the intensity bit makes it 15 on 0. 0x77 comes out hidden with both colours 0,
    // not 7.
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

namespace vantor {
namespace {

// Every colour attribute on each kind of terminal: the pair it gets is one that is set up,
// and that pair's colours are the attribute's (bright foregrounds by bold where the terminal
// has only eight).
TEST(TerminalLook, EveryAttributeGetsAPairWithItsColours) {
    for (int colours : {16, 8}) {
        // Pairs run from 1 to 128 with 16 colours (1 + background * 16 + foreground) and from 1 to
        // 63 with 8 (background * 8 + foreground).
        for (int attribute = 0; attribute < 256; ++attribute) {
            const CellLook look = colour_cell_look(static_cast<std::uint8_t>(attribute));
            const TerminalLook t = terminal_look(look, colours);
            SCOPED_TRACE(::testing::Message() << colours << " colours, attribute " << attribute);
            EXPECT_EQ(t.blink, (attribute & 0x80) != 0);
            EXPECT_FALSE(t.reverse);
            int fg = -1;
            int bg = -1;
            ASSERT_GT(t.pair, 0);  // pair 0 is the terminal's default colours, not ours
            ASSERT_LT(t.pair, colour_pairs_needed(colours));
            ASSERT_TRUE(colour_pair_colours(t.pair, colours, &fg, &bg));
            EXPECT_EQ(bg, terminal_colour(look.background));
            if (colours == 16) {
                EXPECT_EQ(fg, terminal_colour(look.foreground));
                EXPECT_FALSE(t.bold);
            } else if (look.background == 0 && (look.foreground & 7) == 0) {
                // The formula would give pair 0 here, so pair 7 is borrowed; its foreground is
                // grey, hence no check of fg.
                EXPECT_TRUE(t.invisible);  // black on black
            } else {
                // 0x1F gets pair 1 * 8 + 7 = 15, which reads back as 7 on 1; the intensity bit has
                // no room in the pair and must show as bold.
                EXPECT_EQ(fg, terminal_colour(look.foreground & 7));
                EXPECT_EQ(t.bold, (look.foreground & 8) != 0);
            }
        }
    }
}

// With 0 colours no pair is chosen, so the look has to come from the flags alone.
TEST(TerminalLook, WithoutColoursBackgroundsAreReverse) {
    EXPECT_TRUE(terminal_look(colour_cell_look(0x1F), 0).reverse);
    EXPECT_TRUE(terminal_look(colour_cell_look(0x1F), 0).bold);
    EXPECT_FALSE(terminal_look(colour_cell_look(0x07), 0).reverse);
    EXPECT_EQ(terminal_look(colour_cell_look(0x07), 0).pair, 0);
    EXPECT_TRUE(terminal_look(mono_cell_look(0x00), 0).invisible);
    EXPECT_TRUE(terminal_look(mono_cell_look(0x01), 0).underline);
}

// 0x77 decodes as hidden on background 0, so the pair is 1 + 0 * 16 + 0 = 1, black on black. With
// 16 colours invisible stays unset and the equal colours do the hiding.
TEST(TerminalLook, HiddenMonochromeCellsTakeTheBackgroundColour) {
    const TerminalLook t = terminal_look(mono_cell_look(0x77), 16);
    int fg = -1;
    int bg = -1;
    ASSERT_TRUE(colour_pair_colours(t.pair, 16, &fg, &bg));
    EXPECT_EQ(fg, bg);
}

}  // namespace
}  // namespace vantor
