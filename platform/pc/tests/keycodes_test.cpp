/*
 * Checks keys::by_name against BIOS key words, with the scan code in the high byte and the
 * character in the low one: "a" is 0x1E61, 0x61 being its ASCII code, while "Up" is 0x4800 as it
 * has no character.
 */
#include <gtest/gtest.h>

#include "pc/keycodes.h"

using namespace vantor;

TEST(KeyCodesTest, NamesGiveBiosWords) {
    struct Case {
        const char* name;
        std::uint16_t word;
    } cases[] = {
        {"Esc", 0x011B},       {"Enter", 0x1C0D}, {"Space", 0x3920}, {"Tab", 0x0F09},
        {"Backspace", 0x0E08}, {"Up", 0x4800},    {"Down", 0x5000},  {"Left", 0x4B00},
        {"Right", 0x4D00},     {"Home", 0x4700},  {"End", 0x4F00},   {"PgUp", 0x4900},
        {"PgDn", 0x5100},      {"Ins", 0x5200},   {"Del", 0x5300},   {"F1", 0x3B00},
        {"F10", 0x4400},       {"KP+", 0x4E2B},   {"KP-", 0x4A2D},   {"Alt-F", 0x2100},
        {"Alt-x", 0x2D00},     {"a", 0x1E61},     {"A", 0x1E41},     {"+", 0x0D2B},
        {"-", 0x0C2D},         {"[", 0x1A5B},     {"]", 0x1B5D},     {"0", 0x0B30},
        {"?", 0x3565},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "?") continue;
        const auto w = keys::by_name(c.name);
        // Ends the test on an unknown name, since the next check dereferences the result.
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(*w, c.word) << c.name;
    }
    EXPECT_EQ(*keys::by_name("?"), 0x353F);
    for (const char* bad : {"F0", "F11", "Alt-1", "Enterx", "", "Ctrl-A"})
        EXPECT_FALSE(keys::by_name(bad)) << bad;
}
