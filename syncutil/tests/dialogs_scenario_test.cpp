// The Song Map and SMPTE dialogs in scripted sessions: what each one stores and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "screen_steps.h"

namespace {

using namespace synctest;

constexpr int DIALOG_ROW = 11;  // the prompt's row (inside row 1 of rows 9-13)

TEST(SyncutilDialogs, TimeSignatureRefusesSixtyFourAndBadBottoms) {
    Steps steps;
    steps.started().key("M").key("i").screen();        // 1: the dialog
    steps.type("64").type("4").key("Enter").screen();  // 2: 64 refused
    // After a refusal typing goes on at the refused field. Here that is the top, so both fields
    // are typed again; after the bottom of 3 the single 8 in the next step replaces only the
    // bottom and gives 63/8.
    steps.type("63").type("3").key("Enter").screen();  // 3: a bottom of 3 refused
    steps.type("8").key("Enter").screen();             // 4: 63/8
    // 3/4: location 13 reads 0001:00:1; 6/8 the same; location 12 in 6/8 is 0001:00:0.
    steps.key("i").type("034").key("Enter");
    // The seven digits fill measure (4), beat (2) and sixteenth (1). The stored 13 does not change
    // with the signature: a 3/4 measure is 3 x 4 sixteenths and a 6/8 measure 6 x 2, both 12, so
    // the reading must stay the same.
    steps.key("Esc").key("e").key("Enter").type("0001001").key("Enter").key("Esc").screen();  // 5
    steps.key("M").key("i").type("068").key("Enter").key("Esc").screen();                     // 6
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    // The screens are counted from 1 in the order the steps take them. This check is fatal, as the
    // comparisons below mean nothing without the first one.
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(s1.ascii(DIALOG_ROW, 25, 21), "Enter Time Sig:  4/ 4");
    EXPECT_EQ(s1.attr(DIALOG_ROW, 25), 0x70);
    EXPECT_EQ(s1.text(9, 22, 1), U"┌");
    EXPECT_EQ(s1.attr(10, 59), 0x08);  // the dialog's shadow
    EXPECT_TRUE(Screen(run, 2).shows("Enter Time Sig: 64/4"));
    EXPECT_TRUE(Screen(run, 3).shows("Enter Time Sig: 63/3"));
    const Screen s4(run, 4);
    EXPECT_FALSE(s4.shows("Enter Time Sig"));
    EXPECT_EQ(s4.ascii(19, 3, 15), "Time Sig: 63/ 8");
    const Screen s5(run, 5);
    EXPECT_EQ(s5.ascii(19, 3, 15), "Time Sig:  3/ 4");
    // Entered as 0001:00:1 in 3/4: 4 * 1 * 3 + 1 = 13.
    EXPECT_EQ(s5.ascii(7, 34, 9), "0001:00:1");
    const Screen s6(run, 6);
    EXPECT_EQ(s6.ascii(19, 3, 15), "Time Sig:  6/ 8");
    EXPECT_EQ(s6.ascii(7, 34, 9), "0001:00:1");  // 13 = 2 * 6 + 1
}

TEST(SyncutilDialogs, MeasureBeyondTheLocationRangeWrapsModulo16384) {
    // 1023:03:3 in 4/4 is 16383; in 7/4 (4 x 1023 x 7 + 15) mod 16384 = 12275, shown as 438:2:3.
    Steps steps;
    // With 16 sixteenths to a measure this is 1023 x 16 + 3 x 4 + 3 = 16383, the highest value 14
    // bits hold, so nothing wraps yet.
    steps.started().key("e").key("Enter").type("1023033").key("Enter").key("Esc").screen();
    // The leading blank takes the tens place of the top, so this enters 7/4.
    steps.key("M").key("i").type(" 74").key("Enter").key("Esc");
    // A measure is now 28 sixteenths: 28644 + 15 = 28659, less 16384 leaves 12275, which is 438 x
    // 28 + 2 x 4 + 3.
    steps.key("e").key("Enter").type("1023033").key("Enter").key("Esc").screen();
    const auto run = synctest::run(steps);
    ASSERT_TRUE(Screen(run, 1).complete()) << run.err;
    EXPECT_EQ(Screen(run, 1).ascii(7, 34, 9), "1023:03:3");
    EXPECT_EQ(Screen(run, 2).ascii(7, 34, 9), "0438:02:3");
}

TEST(SyncutilDialogs, StartTimeAndOffsetRefuseSixtyAndFramesByFormat) {
    Steps steps;
    steps.started().key("M").key("T").screen();               // 1
    steps.type("0160").key("Enter").screen();                 // 2: minutes 60 refused
    // Typing resumes at the refused minutes, so the 01 of the hours stands and these digits fill
    // 59, 58, 29 and 79. Frames of 29 pass because the template's format is 30ND.
    steps.type("59582979").key("Enter").key("Esc").screen();  // 3
    // Format 25: frames 25 refused in the offset; format 30DF: accepted.
    steps.key("S").key("F").screen();                                 // 4: the warning
    steps.key("Space").screen();                                      // 5: the pick list
    // The list opens on 30ND, the last of its four items, so two steps up reach 25.
    steps.key("Up").key("Up").key("Enter").screen();                  // 6: " 25 "
    steps.key("O").type("00006025").key("Enter").screen();            // 7: seconds 60 refused
    // Again only the refused field and what follows it are typed. With the seconds now in range it
    // is the frames that are refused: at 25 frames a second the highest is 24.
    steps.type("5925").key("Enter").screen();                         // 8: frames 25 refused
    // Esc gives up the refused offset. The list now opens on 25, so one step down is 30DF, where
    // frame 25 is in range.
    steps.key("Esc").key("F").key("Space").key("Down").key("Enter");  // 30DF
    steps.key("O").type("00005925").key("Enter").screen();            // 9
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(s1.ascii(DIALOG_ROW, 23, 34), "Enter Start Time: [00:00:30:00:00]");
    EXPECT_TRUE(Screen(run, 2).shows("Enter Start Time: [01:60:30:00:00]"));
    const Screen s3(run, 3);
    EXPECT_FALSE(s3.shows("Enter Start Time"));
    EXPECT_EQ(s3.ascii(4, 33, 14), "01:59:58:29:79");
    EXPECT_TRUE(Screen(run, 4).shows("Make sure CHRONEX switches agree with your setting"));
    const Screen s5(run, 5);
    EXPECT_EQ(s5.ascii(13, 41, 4), "30ND");
    EXPECT_EQ(s5.attr(13, 41), 0x5E);  // the current format preselected
    EXPECT_EQ(s5.ascii(10, 41, 4), " 24 ");
    EXPECT_EQ(s5.text(9, 40, 1), U"╔");
    EXPECT_EQ(s5.text(9, 45, 1), U"╗");  // as wide as the items
    EXPECT_EQ(Screen(run, 6).ascii(22, 59, 4), " 25 ");
    EXPECT_TRUE(Screen(run, 7).shows("Enter OffsetTime: [00:00:60:25]"));
    EXPECT_TRUE(Screen(run, 8).shows("Enter OffsetTime: [00:00:59:25]"));
    const Screen s9(run, 9);
    EXPECT_FALSE(s9.shows("Enter OffsetTime"));
    EXPECT_EQ(s9.ascii(22, 18, 11), "00:00:59:25");
    EXPECT_EQ(s9.ascii(22, 59, 4), "30DF");
}

TEST(SyncutilDialogs, UserBitsAreShownAndSent) {
    Steps steps;
    // No send command is keyed: Enter in the dialog must be enough to bring the message into the
    // MIDI trace.
    steps.started().key("S").key("U").screen().type("1234567").key("Enter").pause(1500).screen();
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(s1.ascii(DIALOG_ROW, 23, 25), "Enter UserBits [00000000]");
    const Screen s2(run, 2);
    EXPECT_EQ(s2.ascii(22, 39, 8), "12345670");  // the eighth field kept its 0
    // Digit 7 first on screen; the message carries digit 0 first.
    EXPECT_NE(run.trace("midi-out.txt").find("F0 7F 00 01 02 00 07 06 05 04 03 02 01 00 F7"),
              std::string::npos)
        << run.trace("midi-out.txt");
}

TEST(SyncutilDialogs, StartAndStopTypesFromTheirLists) {
    Steps steps;
    steps.started().key("M").key("S").screen();                            // 1
    // The template's start type 1 is the second item, so one step down picks type 2. The menu is
    // still open afterwards, which is why p follows without another M.
    steps.key("Down").key("Enter").screen();                               // 2
    steps.key("p").screen().key("Down").key("Enter").key("Esc").screen();  // 3, 4
    steps.key("M").key("p").key("Esc").screen();  // 5: Esc keeps the stop value
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(s1.ascii(11, 21, 16), "Start w/o Clock ");
    EXPECT_EQ(s1.attr(11, 21), 0x5E);
    EXPECT_EQ(Screen(run, 2).ascii(19, 22, 28), "Start Type: Start with Clock");
    EXPECT_EQ(Screen(run, 3).attr(10, 21), 0x5E);  // Continue preselected
    const Screen s4(run, 4);
    EXPECT_EQ(s4.ascii(19, 55, 19), "Stop Type: Stop    ");
    // The template has one tempo entry, on row 7, so row 8 is the end entry, whose third byte is
    // the stop value.
    EXPECT_EQ(s4.ascii(8, 51, 8), "Stop    ");
    EXPECT_EQ(Screen(run, 5).ascii(19, 55, 19), "Stop Type: Stop    ");
}

TEST(SyncutilDialogs, ClearMapAsksWithNAsTheDefault) {
    Steps steps;
    // 63/8 differs from the template's 4/4, so the signature tells a kept map from a cleared one.
    steps.started().key("M").key("i").type("63").type(" 8").key("Enter");
    steps.key("C").screen().key("Enter").screen();  // 1, 2: kept
    // The question closed the menus, so M opens them again. Y answers at once, without Enter.
    steps.key("M").key("C").key("Y").screen();      // 3: cleared
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_TRUE(s1.shows("Clear map: Are you sure? N"));
    EXPECT_FALSE(s1.shows("Send Map"));  // the menus closed before the question
    EXPECT_EQ(Screen(run, 2).ascii(19, 3, 15), "Time Sig: 63/ 8");
    EXPECT_EQ(Screen(run, 3).ascii(19, 3, 15), "Time Sig:  4/ 4");
}

}  // namespace
