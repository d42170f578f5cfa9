// The entry editor in a scripted session: the keys that move, add, delete and change entries.
#include <gtest/gtest.h>

#include <string>

#include "screen_steps.h"

namespace {

using namespace synctest;

constexpr int FIRST_ROW = 7;  // the list's row 0 on the screen
constexpr int NUMBER = 24;    // screen columns of the three cells
constexpr int LOCATION = 34;
constexpr int TEMPO = 51;

// "001 0000:00:0 060" for a list row; empty cells read as blanks.
std::string entry(const Screen& s, int row) {
    return s.ascii(FIRST_ROW + row, NUMBER, 3) + " " + s.ascii(FIRST_ROW + row, LOCATION, 9) + " " +
           s.ascii(FIRST_ROW + row, TEMPO, 8);
}

TEST(SyncutilEditor, KeysMoveAddDeleteAndWrap) {
    Steps steps;
    steps.started().key("e").key("Ins").screen();                 // 1: two entries at 0
    steps.key("Right").key("Enter").type("40").key("Enter");      // tempo 40
    steps.key("KP-").screen();                                    // 2: 40 - 1 wraps to 250
    steps.key("KP+").screen();                                    // 3: 250 + 1 wraps to 40
    steps.key("Left").key("KP-").screen();                        // 4: 0 - 1 is 16383: moves down
    steps.key("Del").screen();                                    // 5: entry 002 deleted
    steps.key("Del").key("Ins").screen();                         // 6: at the end entry
    steps.key("x").key("Down").key("Down").key("Down").screen();  // 7: stops at the end entry
    steps.key("Up").key("Up").key("Up").key("Ins").key("Ins");
    steps.key("Down").key("Down").key("Down").key("End").screen();  // 8: cursor below the list
    steps.key("Enter").key("Ins").key("Del").key("KP+").key("Down").screen();  // 9: nothing
    steps.key("Up").key("Up").key("Up").screen();  // 10: back on the end entry
    steps.key("Home").key("PgDn").screen();        // 11: as far as the last entry
    steps.key("Esc").screen();                     // 12
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(entry(s1, 0), "001 0000:00:0 060     ");
    EXPECT_EQ(entry(s1, 1), "002 0000:00:0 060     ");
    EXPECT_EQ(entry(s1, 2), "003 1023:03:3 Continue");
    EXPECT_EQ(s1.attr(FIRST_ROW, LOCATION), 0x5E);  // the cursor cell
    EXPECT_EQ(s1.attr(FIRST_ROW, TEMPO), 0x71);

    const Screen s2(run, 2);
    EXPECT_EQ(entry(s2, 0), "001 0000:00:0 250     ");
    EXPECT_EQ(s2.attr(FIRST_ROW, TEMPO), 0x5E);
    EXPECT_EQ(s2.ascii(17, 3, 15), "???????????????");  // the Numeric Entry label is gone
    EXPECT_EQ(entry(Screen(run, 3), 0), "001 0000:00:0 040     ");

    // Location 0 - 1 = 16383: beyond entry 002's 0, equal to the end entry's, so it goes to
    // index 1 and the cursor follows it.
    const Screen s4(run, 4);
    EXPECT_EQ(entry(s4, 0), "001 0000:00:0 060     ");
    EXPECT_EQ(entry(s4, 1), "002 1023:03:3 040     ");
    EXPECT_EQ(s4.attr(FIRST_ROW + 1, LOCATION), 0x5E);
    EXPECT_EQ(s4.attr(FIRST_ROW, LOCATION), 0x71);

    const Screen s5(run, 5);
    EXPECT_EQ(entry(s5, 0), "001 0000:00:0 060     ");
    EXPECT_EQ(entry(s5, 1), "002 1023:03:3 Continue");
    EXPECT_EQ(entry(s5, 2), std::string(22, ' '));
    // Del on the end entry does nothing; Ins there adds an entry at its location whose tempo
    // takes the stop value's low nibble (11) and the high nibble of 60: 59.
    const Screen s6(run, 6);
    EXPECT_EQ(entry(s6, 1), "002 1023:03:3 059     ");
    EXPECT_EQ(entry(s6, 2), "003 1023:03:3 Continue");
    const Screen s7(run, 7);
    EXPECT_EQ(s7.attr(FIRST_ROW + 2, LOCATION), 0x5E);
    EXPECT_EQ(entry(s7, 3), std::string(22, ' '));
    EXPECT_NE(run.err.find('\a'), std::string::npos);  // x beeped

    // Five entries; End puts the end entry on row 0 and leaves the cursor on row 3.
    const Screen s8(run, 8);
    EXPECT_EQ(entry(s8, 0), "005 1023:03:3 Continue");
    EXPECT_EQ(entry(s8, 1), std::string(22, ' '));
    EXPECT_EQ(s8.attr(FIRST_ROW, LOCATION), 0x71);
    EXPECT_TRUE(Screen(run, 9).same_as(s8));
    const Screen s10(run, 10);
    EXPECT_EQ(s10.attr(FIRST_ROW, LOCATION), 0x5E);
    // PgDn from the top goes seven entries down at most, and only as far as the last entry.
    const Screen s11(run, 11);
    EXPECT_EQ(entry(s11, 0), "005 1023:03:3 Continue");
    EXPECT_EQ(s11.attr(FIRST_ROW, LOCATION), 0x5E);
    const Screen s12(run, 12);
    EXPECT_EQ(s12.text(17, 17, 50), std::u32string(50, U'═'));
    EXPECT_EQ(s12.attr(FIRST_ROW, LOCATION), 0x71);
}

TEST(SyncutilEditor, NumericEntryOfALocationResortsAndRefusesBeats) {
    Steps steps;
    steps.started().key("e").key("Ins").key("Enter").screen();  // 1: the form and its label
    // Beat 4 does not exist in 4/4: refused, the form stays; then 0002:01:3.
    steps.type("000240").key("Enter").screen();  // 2
    steps.type("013").key("Enter").screen();     // 3
    steps.key("Esc");
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(s1.ascii(17, 3, 15), " Numeric Entry ");
    EXPECT_EQ(s1.attr(17, 3), 0x1F);
    EXPECT_EQ(s1.attr(FIRST_ROW, LOCATION), 0x70);  // the field being edited
    const Screen s2(run, 2);
    EXPECT_EQ(s2.ascii(17, 3, 15), " Numeric Entry ");
    EXPECT_EQ(s2.ascii(FIRST_ROW, LOCATION, 9), "0002:40:0");
    const Screen s3(run, 3);
    // Location 4 * 2 * 4 + 4 * 1 + 3 = 43 is beyond entry 002's 0: the entry moves to index 1
    // and the cursor with it.
    EXPECT_EQ(entry(s3, 0), "001 0000:00:0 060     ");
    EXPECT_EQ(entry(s3, 1), "002 0002:01:3 060     ");
    EXPECT_EQ(s3.attr(FIRST_ROW + 1, LOCATION), 0x5E);
    EXPECT_EQ(s3.ascii(17, 3, 15), "???????????????");
}

}  // namespace
