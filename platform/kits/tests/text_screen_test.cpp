/*
 * Drives the scr_ calls on a machine built afresh for each test, then checks the screen cells, the
 * cursor and the BIOS key queue they leave behind. The calls take no machine argument, so the
 * fixture's machine has to exist before the first of them. Positions count from 1, column before
 * row. A cell holds its character in the low byte and its attribute in the high byte, background
 * in the upper four bits: colour 14 on 1 reads back as 0x1E.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kits/text_screen.h"
#include "machine/machine.h"
#include "pc/keycodes.h"

namespace {

using namespace vantor;

// A machine of its own per test; keys are pushed before the kit reads them.
struct KitFixture : ::testing::Test {
    // Declared before the machine, so it is destroyed after it; a derived fixture can change it
    // before SetUp builds the machine from it.
    MachineConfig config;
    std::unique_ptr<Machine> machine;
    void SetUp() override { machine = std::make_unique<Machine>(config, ClockKind::virtual_); }
    void TearDown() override { machine.reset(); }

    // Takes the row first, unlike scr_cell and attr, which take the column first.
    static std::string row_text(int row, int column, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += static_cast<char>(scr_cell(column + i, row) & 0xFF);
        return s;
    }
    static int attr(int column, int row) { return scr_cell(column, row) >> 8; }
    // Shares its name with the namespace keys: a name before :: is looked up among namespaces and
    // types only, so keys::ESC still works in the tests. A failed ASSERT leaves this helper, not
    // the test that called it.
    static void keys(const std::vector<std::uint16_t>& words) {
        for (auto w : words) ASSERT_TRUE(bios_key_push(w));
    }
    static void type(const char* text) {
        for (const char* c = text; *c; ++c) ASSERT_TRUE(bios_key_push(*keys::for_char(*c)));
    }
};

TEST_F(KitFixture, TextInTheThreeWays) {
    scr_write(3, 2, "Hello", 14, 1);
    EXPECT_EQ(row_text(2, 3, 5), "Hello");
    EXPECT_EQ(attr(3, 2), 0x1E);
    EXPECT_EQ(attr(7, 2), 0x1E);
    EXPECT_EQ(attr(8, 2), 0x07);

    // Replaces characters only: columns 4 to 6 keep the 0x1E written before.
    scr_write_chars(4, 2, "ELP");
    EXPECT_EQ(row_text(2, 3, 5), "HELPo");
    EXPECT_EQ(attr(5, 2), 0x1E);

    // The reverse: two cells from column 4 change colour, their characters stay, and columns 3 and
    // 6 keep 0x1E.
    scr_write_colours(4, 2, 2, 15, 1);
    EXPECT_EQ(row_text(2, 3, 5), "HELPo");
    EXPECT_EQ(attr(3, 2), 0x1E);
    EXPECT_EQ(attr(4, 2), 0x1F);
    EXPECT_EQ(attr(5, 2), 0x1F);
    EXPECT_EQ(attr(6, 2), 0x1E);

    // text past the right edge is cut, not wrapped into the next row
    scr_write(78, 5, "ABCDE", 7, 0);
    EXPECT_EQ(row_text(5, 78, 3), "ABC");
    EXPECT_EQ(row_text(6, 1, 2), "  ");
}

TEST_F(KitFixture, SavedRectangleComesBackAfterFillAndFrame) {
    scr_write(1, 1, "0123456789", 7, 0);
    scr_write(1, 2, "abcdefghij", 7, 0);
    scr_write(1, 3, "ABCDEFGHIJ", 7, 0);
    ScrSaved saved;
    // The numbers are two corners, both included: columns 2 to 5, rows 1 to 3. So the fill below
    // blanks b to e and leaves a and f.
    scr_save(2, 1, 5, 3, &saved);
    scr_fill(2, 1, 5, 3, 0, 7);
    EXPECT_EQ(row_text(2, 1, 10), "a    fghij");
    EXPECT_EQ(attr(2, 2), 0x70);
    scr_frame(2, 1, 5, 3, FRAME_DOUBLE, 15, 7);
    // The literal is split because a hex escape takes in every hex digit after it: \xBB followed
    // by 56 would be read as one number.
    EXPECT_EQ(row_text(1, 1, 7), "0\xC9\xCD\xCD\xBB"
                                 "56");
    EXPECT_EQ(row_text(2, 1, 7), "a\xBA  \xBA"
                                 "fg");
    EXPECT_EQ(row_text(3, 1, 7), "A\xC8\xCD\xCD\xBC"
                                 "FG");
    EXPECT_EQ(attr(2, 1), 0x7F);
    scr_frame(2, 1, 5, 3, FRAME_SINGLE, 0, 7);
    EXPECT_EQ(row_text(1, 2, 4), "\xDA\xC4\xC4\xBF");
    EXPECT_EQ(row_text(2, 2, 4), "\xB3  \xB3");
    EXPECT_EQ(row_text(3, 2, 4), "\xC0\xC4\xC4\xD9");
    scr_restore(&saved);
    EXPECT_EQ(row_text(1, 1, 10), "0123456789");
    EXPECT_EQ(row_text(2, 1, 10), "abcdefghij");
    EXPECT_EQ(row_text(3, 1, 10), "ABCDEFGHIJ");
    EXPECT_EQ(attr(3, 2), 0x07);
}

TEST_F(KitFixture, TeletypeAtTheCursorWrapsScrollsAndRepeats) {
    scr_set_colours(14, 1);
    scr_goto(78, 24);
    // x, y and z fill columns 78 to 80, W wraps to column 1 of row 25, and the cursor stops after
    // it in column 2.
    scr_write_at_cursor("xyzW");
    EXPECT_EQ(row_text(24, 78, 3), "xyz");
    EXPECT_EQ(row_text(25, 1, 1), "W");
    EXPECT_EQ(scr_cursor_column(), 2);
    EXPECT_EQ(scr_cursor_row(), 25);
    scr_write_at_cursor("\n");  // at the bottom: the screen moves up a row
    EXPECT_EQ(row_text(23, 78, 3), "xyz");
    EXPECT_EQ(row_text(24, 1, 1), "W");
    EXPECT_EQ(row_text(25, 1, 1), " ");
    // The row that scrolls in is blank in the current colours, not in the default 0x07.
    EXPECT_EQ(attr(1, 25), 0x1E);
    // a and b land in columns 1 and 2, so the line feed before also went back to column 1. Then c
    // replaces a, the backspace steps back and d replaces c, which leaves "db" and the cursor in
    // column 2.
    scr_write_at_cursor("ab\rc\bd\a");  // the bell shows nothing
    EXPECT_EQ(row_text(25, 1, 3), "db ");
    EXPECT_EQ(scr_cursor_column(), 2);

    scr_goto(10, 3);
    scr_repeat_char('-', 4);
    EXPECT_EQ(row_text(3, 9, 6), " ---- ");
    EXPECT_EQ(attr(10, 3), 0x1E);
    // Unlike the teletype write, repeating a character leaves the cursor where it was.
    EXPECT_EQ(scr_cursor_column(), 10);
}

TEST_F(KitFixture, KeysByScanCodeFlushAndPushUntilFull) {
    keys({keys::function_key(1), keys::ESC});
    EXPECT_TRUE(scr_key_waiting());
    EXPECT_EQ(scr_scan_code(scr_read_key()), 59);
    EXPECT_EQ(scr_scan_code(scr_read_key()), 1);
    EXPECT_FALSE(scr_key_waiting());

    EXPECT_EQ(scr_push_keys("TD3"), 3);
    EXPECT_EQ(scr_read_key(), *keys::for_char('T'));
    // Pushed characters carry the scan code of their key, as typed ones do: 32 for D, 4 for 3.
    EXPECT_EQ(scr_scan_code(scr_read_key()), 32);
    EXPECT_EQ(scr_scan_code(scr_read_key()), 4);
    scr_flush_keys();

    // the BIOS ring holds 15 keys: pushing stops at the first that does not fit
    EXPECT_EQ(scr_push_keys("++++++++++++"), 12);
    // Twelve keys are waiting, so three of these five fit; the result counts the keys stored.
    EXPECT_EQ(scr_push_keys("-----"), 3);
    int n = 0;
    while (scr_key_waiting()) {
        const std::uint16_t k = scr_read_key();
        // Keys come out in the order they went in: numbers 0 to 11 are plus signs, the last three
        // minus signs.
        EXPECT_EQ(k & 0xFF, n < 12 ? '+' : '-');
        ++n;
    }
    EXPECT_EQ(n, 15);
    keys({keys::ENTER, keys::ENTER});
    scr_flush_keys();
    EXPECT_FALSE(scr_key_waiting());
}

TEST_F(KitFixture, LineInputEditing) {
    struct Case {
        const char* what;
        const char* initial;
        // Counts characters without the terminating zero: 5 turns "Drums and more" into "Drums".
        int maxLength;
        std::vector<std::uint16_t> keys;
        // True when Enter ended the input, false for Esc; result is what the buffer holds
        // afterwards in both cases.
        bool accepted;
        const char* result;
    };
    using namespace vantor::keys;
    const auto ch = [](char c) { return *for_char(c); };
    const Case cases[] = {
        {"typing after the initial text", "Bass", 20, {ch(' '), ch('2'), ENTER}, true, "Bass 2"},
        {"Esc keeps the old text", "Bass", 20, {ch('x'), BACKSPACE, ESC}, false, "Bass"},
        {"maximum length", "", 3, {ch('2'), ch('4'), ch('0'), ch('9'), ENTER}, true, "240"},
        {"initial text longer than the field", "Drums and more", 5, {ENTER}, true, "Drums"},
        {"backspace at the end", "1234", 8, {BACKSPACE, BACKSPACE, ENTER}, true, "12"},
        {"backspace at the start does nothing", "ab", 8, {HOME, BACKSPACE, ENTER}, true, "ab"},
        {"home and insert", "bc", 8, {HOME, ch('a'), ENTER}, true, "abc"},
        {"left and delete", "abcd", 8, {LEFT, LEFT, DEL, ENTER}, true, "abd"},
        {"delete at the end does nothing", "ab", 8, {DEL, ENTER}, true, "ab"},
        {"right stops at the end",
         "ab",
         8,
         {HOME, RIGHT, RIGHT, RIGHT, ch('c'), ENTER},
         true,
         "abc"},
        {"end after home", "ab", 8, {HOME, END, ch('c'), ENTER}, true, "abc"},
        {"ins switches to overwrite",
         "abcd",
         8,
         {HOME, INS, ch('X'), ch('Y'), ENTER},
         true,
         "XYcd"},
        {"overwrite at the end appends", "ab", 8, {INS, ch('c'), ENTER}, true, "abc"},
        {"insert into a full field is refused", "abc", 3, {HOME, ch('x'), ENTER}, true, "abc"},
        {"overwrite in a full field", "abc", 3, {HOME, INS, ch('x'), ENTER}, true, "xbc"},
        {"function keys are ignored", "a", 8, {function_key(1), UP, ch('b'), ENTER}, true, "ab"},
        // What a PC types with Alt and the keypad (and a UTF-8 terminal sends for "Café ñ"):
        // the code page's letters above 127, with scan code 0.
        {"code page letters are text",
         "",
         8,
         {ch('C'), ch('a'), ch('f'), 0x0082, ch(' '), 0x00A4, ENTER},
         true,
         "Caf\x82 \xA4"},
        {"control codes and 127 are not", "a", 8, {0x0001, 0x007F, 0x00FE, ENTER}, true, "a\xFE"},
        {"empty entry", "", 3, {ENTER}, true, ""},
    };
    for (const auto& c : cases) {
        // Keys left over by a failed case would otherwise be typed into the next one.
        scr_flush_keys();
        keys(c.keys);
        char text[32] = {};
        // The buffer is both input and output: the call edits the text it finds there.
        std::strcpy(text, c.initial);
        scr_set_colours(0, 7);
        scr_goto(10, 6);
        EXPECT_EQ(scr_line_input(text, c.maxLength), c.accepted) << c.what;
        EXPECT_STREQ(text, c.result) << c.what;
        // Each case ends with Enter or Esc, so a key still waiting means the input stopped too
        // early.
        EXPECT_FALSE(scr_key_waiting()) << c.what;
    }
    // the field shows the text in the current colours
    EXPECT_EQ(row_text(6, 10, 3), "   ");
    // The last case is an empty entry of length 3, so its field is three blanks in 0 on 7, with
    // nothing left of the text entered before.
    EXPECT_EQ(attr(10, 6), 0x70);
}

TEST_F(KitFixture, CursorShape) {
    scr_cursor_shape(SCR_CURSOR_NORMAL);
    EXPECT_EQ(machine->bios().cursorStart, 6);
    EXPECT_EQ(machine->bios().cursorEnd, 7);
    scr_cursor_shape(SCR_CURSOR_HIDDEN);
    // Hiding sets bit 0x20 in the cursor's start line; showing it again has to bring back the
    // plain 6.
    EXPECT_EQ(machine->bios().cursorStart & 0x20, 0x20);
    scr_cursor_shape(SCR_CURSOR_SHOWN);
    EXPECT_EQ(machine->bios().cursorStart, 6);
    EXPECT_FALSE(scr_monochrome());
}

struct MonoKitFixture : KitFixture {
    void SetUp() override {
        // Has to come before the base SetUp, which builds the machine from config.
        config.monochrome = true;
        KitFixture::SetUp();
    }
};

TEST_F(MonoKitFixture, MonochromeDisplayWritesTheMonochromeSegment) {
    EXPECT_TRUE(scr_monochrome());
    scr_write(1, 1, "M", 15, 0);
    // Attribute 0x0F over 0x4D, the letter M. The colour segment below still holds a blank in
    // 0x07, so nothing was written there.
    EXPECT_EQ(video_memory(0xB000)[0], 0x0F4D);
    EXPECT_EQ(video_memory(0xB800)[0], 0x0720);
    scr_cursor_shape(SCR_CURSOR_NORMAL);
    EXPECT_EQ(machine->bios().cursorStart, 11);
    EXPECT_EQ(machine->bios().cursorEnd, 12);
}

}  // namespace
