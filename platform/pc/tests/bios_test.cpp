#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/cp437.h"
#include "pc/time.h"

using namespace vantor;

TEST(KeyboardBufferTest, HoldsFifteenKeysInOrder) {
    KeyboardBuffer kb;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(kb.push(static_cast<std::uint16_t>(0x1E61 + i)));
    EXPECT_FALSE(kb.push(0x1C0D));
    EXPECT_EQ(kb.count(), 15);
    EXPECT_EQ(kb.pop(), 0x1E61);
    EXPECT_TRUE(kb.push(0x1C0D));  // room again after one read
    kb.flush();
    EXPECT_TRUE(kb.empty());
    EXPECT_EQ(kb.pop(), 0);
}

TEST(TicksTest, RateAndMidnightWrap) {
    struct Case {
        Nanos at;
        std::uint32_t ticks;
    } cases[] = {
        {0, 0},
        {NS_PER_S, 18},  // 18.2 ticks a second
        {10 * NS_PER_S, 182},
        {3600 * NS_PER_S, 65543},     // 0x10007 an hour
        {86399 * NS_PER_S, 1573024},  // just before the count reaches 0x1800B0
        {86400 * NS_PER_S, 2},        // the BIOS day of 0x1800B0 ticks is over: from 0 again
        {86401 * NS_PER_S, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(ticks_at(c.at, 0), c.ticks) << c.at;
    EXPECT_EQ(ticks_at(NS_PER_S, 86399 * NS_PER_S), 2u);  // a machine started just before midnight
}

TEST(SystemConfigTest, ReportsTheSecondController) {
    Bios at;
    std::uint8_t table[10] = {};
    ASSERT_TRUE(at.system_config(table, 10));
    EXPECT_EQ(table[5] & 0x40, 0x40);
    EXPECT_NE(table[2], 0xFE);
    Bios xt;
    xt.twoControllers = false;
    EXPECT_FALSE(xt.system_config(table, 10));
}

TEST(Cp437Test, LineAndBlockCharacters) {
    struct Case {
        std::uint8_t c;
        char32_t u;
    } cases[] = {{0x41, U'A'},   {0x7F, 0x2302}, {0x80, 0x00C7}, {0xB3, 0x2502},
                 {0xB9, 0x2563}, {0xBA, 0x2551}, {0xC4, 0x2500}, {0xC9, 0x2554},
                 {0xCC, 0x2560}, {0xCD, 0x2550}, {0xDA, 0x250C}, {0xDB, 0x2588},
                 {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0}, {0x01, 0x263A}};
    for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.c), c.u) << int(c.c);
    std::string s;
    append_utf8(s, 0x2550);
    EXPECT_EQ(s, "\xE2\x95\x90");
}

TEST(TicksTest, NextTickIsWhereTheCountChanges) {
    // Machine times around the start, inside an hour, and with the machine started at noon or
    // a moment before midnight (where the count wraps).
    const Nanos starts[] = {0, 12 * 3600 * NS_PER_S, 86399 * NS_PER_S + 990 * NS_PER_MS};
    const Nanos times[] = {0, 1, 54'925'000, 54'925'493, NS_PER_S, 3600 * NS_PER_S + 123'457};
    for (const Nanos start : starts) {
        for (const Nanos t : times) {
            const Nanos next = next_tick_at(t, start);
            EXPECT_GT(next, t) << start << " " << t;
            EXPECT_EQ(ticks_at(next - 1, start), ticks_at(t, start)) << start << " " << t;
            EXPECT_NE(ticks_at(next, start), ticks_at(t, start)) << start << " " << t;
            EXPECT_LE(next - t, 54'925'494) << start << " " << t;  // 65536 / 1193182 s
        }
    }
}
