// The window kit on a machine of its own per test; keys are pushed before the kit reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/dos.h"
#include "dos/dos_boot.h"
#include "kits/window_kit.h"
#include "machine/machine.h"
#include "pc/keycodes.h"

namespace {

using namespace vantor;

std::string text(int row, int column, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>(wk_video()[row * SCREEN_COLUMNS + column + i] & 0xFF);
    return s;
}
int attr(int row, int column) { return wk_video()[row * SCREEN_COLUMNS + column] >> 8; }
char ground(int row, int column) {
    return static_cast<char>('a' + (row * SCREEN_COLUMNS + column) % 26);
}

struct WindowKit : ::testing::Test {
    MachineConfig config;
    std::unique_ptr<Machine> machine;
    void SetUp() override {
        machine = std::make_unique<Machine>(config, ClockKind::virtual_);
        // Something on the screen before the kit comes, to see it come back.
        std::uint16_t* video = video_memory(0xB800);
        for (int i = 0; i < SCREEN_ROWS * SCREEN_COLUMNS; ++i)
            video[i] = static_cast<std::uint16_t>(0x0700 | ('a' + i % 26));
        ASSERT_TRUE(wk_setup());
        wk_set_escape_checking(false);
        // Hot keys are the kit's for the program's life: none from another test.
        for (std::uint16_t k :
             {keys::word(0x12, 'e'), keys::word(0x12, 'E'), keys::function_key(10)})
            wk_hot_key_remove(k);
        bios_key_flush();
    }
    void TearDown() override { machine.reset(); }

    static void keys(const std::vector<std::uint16_t>& words) {
        for (auto w : words) ASSERT_TRUE(bios_key_push(w));
    }
    static void type(const char* characters) {
        for (const char* c = characters; *c; ++c) ASSERT_TRUE(bios_key_push(*keys::for_char(*c)));
    }
};

TEST_F(WindowKit, SixBorderTypesDrawTheirCorners) {
    struct Case {
        int border;
        const char* top;  // left corner, a line character, right corner
        const char* side;
        const char* bottom;
    } cases[] = {
        {WK_BORDER_NONE, "   ", "   ", "   "},
        {WK_BORDER_SINGLE, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
        {WK_BORDER_DOUBLE, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
        {WK_BORDER_DOUBLE_TOP_SINGLE_SIDES, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
        {WK_BORDER_SINGLE_TOP_DOUBLE_SIDES, "\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"},
        {WK_BORDER_BLOCK, "\xDB\xDB\xDB", "\xDB \xDB", "\xDB\xDB\xDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        const WkWindow w = wk_open(2, 10, 4, 12, c.border, 0x1E, 0x17);
        ASSERT_GT(w, 0);
        EXPECT_EQ(text(2, 10, 3), c.top);
        EXPECT_EQ(text(3, 10, 3), c.side);
        EXPECT_EQ(text(4, 10, 3), c.bottom);
        EXPECT_EQ(attr(2, 10), c.border ? 0x1E : 0x17);
        EXPECT_EQ(attr(3, 11), 0x17);
        // Without a border the whole rectangle is inside: row 0 is the screen's row 2.
        EXPECT_EQ(wk_screen_row(w, 0), c.border ? 3 : 2);
        wk_close(w);
        EXPECT_EQ(text(3, 10, 3), (std::string{ground(3, 10), ground(3, 11), ground(3, 12)}));
    }
}

TEST_F(WindowKit, TitlesAndBorderTextsStayBetweenTheCorners) {
    const WkWindow w = wk_open(2, 1, 5, 20, WK_BORDER_DOUBLE_TOP_SINGLE_SIDES, 0x70, 0x71);
    wk_title(w, " Start ", 0x4E);
    // 20 columns wide, 7 characters: centred at offset (20 - 7) / 2 = 6.
    EXPECT_EQ(text(2, 1, 20), "\xD5\xCD\xCD\xCD\xCD\xCD Start \xCD\xCD\xCD\xCD\xCD\xCD\xB8");
    EXPECT_EQ(attr(2, 7), 0x4E);
    EXPECT_EQ(attr(2, 14), 0x70);
    wk_border_text(w, true, 15, "0123456789", 0x1F);
    EXPECT_EQ(text(5, 15, 6), "\xCD"
                              "0123\xBE");  // offset 15 is screen column 16; cut at the corner
    EXPECT_EQ(text(5, 21, 1), std::string{ground(5, 21)});
}

TEST_F(WindowKit, ShadowHidingAndClosingGiveTheScreenBack) {
    const WkWindow back = wk_open(5, 5, 15, 40, WK_BORDER_SINGLE, 0x07, 0x07);
    wk_print_at(2, 2, "underneath");
    const WkWindow front = wk_open(6, 8, 9, 20, WK_BORDER_DOUBLE, 0x1E, 0x1E);
    wk_shadow(front, 0x08);
    // The shadow: two columns right of the window from its second row, the row below from its
    // third column; the characters stay.
    EXPECT_EQ(attr(7, 21), 0x08);
    EXPECT_EQ(attr(7, 22), 0x08);
    EXPECT_EQ(attr(6, 21), 0x07);
    EXPECT_EQ(attr(10, 10), 0x08);
    EXPECT_EQ(attr(10, 9), 0x07);
    EXPECT_EQ(attr(7, 23), 0x07);
    EXPECT_EQ(text(10, 10, 3), "   ");  // inside of the window behind, whose cells stay

    wk_hide(front);
    EXPECT_EQ(text(8, 8, 10), "underneath");  // the back window's inside (2, 2)
    EXPECT_EQ(attr(10, 10), 0x07);
    wk_activate(front);
    wk_print_at(0, 0, "hidden");  // printing into a hidden window keeps it for the showing
    EXPECT_EQ(text(7, 9, 6), "      ");
    wk_show(front);
    EXPECT_EQ(text(7, 9, 6), "hidden");
    wk_close(front);
    wk_close(back);
    EXPECT_EQ(wk_active(), -1);
    for (int r = 4; r <= 16; ++r)
        for (int c = 4; c <= 42; ++c) ASSERT_EQ(text(r, c, 1)[0], ground(r, c)) << r << "," << c;
}

TEST_F(WindowKit, ClosingTheActiveWindowGivesBackTheOneActiveBefore) {
    const WkWindow a = wk_open(1, 1, 5, 20, WK_BORDER_SINGLE, 0x07, 0x07);
    const WkWindow b = wk_open(7, 1, 10, 20, WK_BORDER_SINGLE, 0x07, 0x07);
    wk_activate(a);
    const WkWindow box = wk_open(12, 1, 14, 20, WK_BORDER_SINGLE, 0x07, 0x07);
    EXPECT_EQ(wk_active(), box);
    wk_close(box);
    EXPECT_EQ(wk_active(), a);
    wk_close(a);
    EXPECT_EQ(wk_active(), b);
}

TEST_F(WindowKit, PrintingSwitchesAttributesWrapsScrollsAndStaysInside) {
    const WkWindow w = wk_open(10, 10, 13, 17, WK_BORDER_SINGLE, 0x07, 0x17);  // 2 x 6 inside
    ASSERT_GT(w, 0);
    wk_print("ab\033A\x4E"
             "cd");
    EXPECT_EQ(text(11, 11, 4), "abcd");
    EXPECT_EQ(attr(11, 12), 0x17);
    EXPECT_EQ(attr(11, 13), 0x4E);
    wk_print("e");  // the switch ended with the call before
    EXPECT_EQ(attr(11, 15), 0x17);
    wk_print("f\rX\bY");
    EXPECT_EQ(text(11, 11, 6), "Ybcdef");
    // A full row goes on in the next without an empty row; the last one scrolls.
    wk_print_at(0, 0, "123456789ABCDEFGH");
    EXPECT_EQ(text(11, 11, 6), "789ABC");
    EXPECT_EQ(text(12, 11, 6), "DEFGH ");
    wk_print("I\nJ");
    EXPECT_EQ(text(11, 11, 6), "DEFGHI");
    EXPECT_EQ(text(12, 11, 6), "J     ");
    // Nothing outside the inside: border and the screen round it are untouched.
    EXPECT_EQ(text(11, 10, 1), "\xB3");
    EXPECT_EQ(text(11, 17, 1), "\xB3");
    EXPECT_EQ(text(14, 11, 1), std::string{ground(14, 11)});
    wk_print_at(5, 0, "off");  // a row the window does not have
    wk_repeat_at(1, 4, '*', 10, 0x70);
    EXPECT_EQ(text(12, 11, 7), "J   **\xB3");
    int row = 0, column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 12);
}

TEST_F(WindowKit, WindowsThatDoNotFitAreRefused) {
    EXPECT_EQ(wk_open(20, 0, 25, 10, WK_BORDER_SINGLE, 7, 7), -1);
    EXPECT_EQ(wk_error(), WK_ERR_NO_ROOM);
    EXPECT_EQ(wk_open(5, 75, 7, 82, WK_BORDER_SINGLE, 7, 7), -1);
    EXPECT_EQ(wk_open(5, 5, 6, 10, WK_BORDER_SINGLE, 7, 7), -1);  // no inside row
    for (int i = 0; i < WK_MAX_WINDOWS; ++i) ASSERT_GT(wk_open(0, 0, 2, 2, 1, 7, 7), 0);
    EXPECT_EQ(wk_open(0, 0, 2, 2, 1, 7, 7), -1);
    EXPECT_EQ(wk_error(), WK_ERR_TOO_MANY_WINDOWS);
    EXPECT_STREQ(wk_error_text(WK_ERR_NO_FILES), "No files matched filespec");
    EXPECT_STREQ(wk_error_text(WK_ERR_ESCAPE), "Esc pressed");
}

TEST_F(WindowKit, SavedScreenComesBackWithTheCursor) {
    bios_set_cursor(4, 7);
    WkSavedScreen saved;
    ASSERT_TRUE(wk_save_screen(&saved));
    wk_cursor_hide();
    const WkWindow w = wk_open(0, 0, 24, 79, WK_BORDER_DOUBLE, 0x1F, 0x1F);
    wk_print_at(3, 3, "over everything");
    wk_restore_screen(&saved);
    int row = 0, column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 7);
    EXPECT_TRUE(wk_cursor_shown());
    EXPECT_EQ(text(0, 0, 3), "abc");
    EXPECT_EQ(attr(0, 0), 0x07);
    (void)w;
}

TEST_F(WindowKit, AdapterTypes) {
    EXPECT_EQ(wk_video_adapter(), WK_ADAPTER_VGA_COLOUR);
    for (int a : {WK_ADAPTER_MDA, WK_ADAPTER_EGA_MONO, WK_ADAPTER_MCGA_MONO, WK_ADAPTER_VGA_MONO})
        EXPECT_TRUE(wk_adapter_monochrome(a));
    for (int a : {WK_ADAPTER_CGA, WK_ADAPTER_EGA_COLOUR, WK_ADAPTER_VGA_COLOUR, WK_ADAPTER_HERCULES,
                  WK_ADAPTER_HERCULES_INCOLOUR})
        EXPECT_FALSE(wk_adapter_monochrome(a));
}

struct MonochromeKit : WindowKit {
    void SetUp() override {
        config.monochrome = true;
        WindowKit::SetUp();
    }
};

TEST_F(MonochromeKit, WritesTheMonochromeSegment) {
    EXPECT_EQ(wk_video_adapter(), WK_ADAPTER_VGA_MONO);
    EXPECT_EQ(wk_video(), video_memory(0xB000));
}

// ---- keys ----

int hotRuns = 0;
std::uint16_t keyInsideHot = 0;
void hot_routine() {
    ++hotRuns;
    keyInsideHot = wk_read_key();  // its own key again goes nowhere; 'z' comes back here
}

TEST_F(WindowKit, HotKeysRunWhereKeysAreReadAndNeverReenterThemselves) {
    hotRuns = 0;
    ASSERT_TRUE(wk_hot_key_add(keys::word(0x12, 'e'), hot_routine));
    ASSERT_TRUE(wk_hot_key_add(keys::word(0x12, 'E'), hot_routine));
    type("eeEzq");
    EXPECT_EQ(wk_read_key() & 0xFF, 'q');
    EXPECT_EQ(hotRuns, 1);
    EXPECT_EQ(keyInsideHot & 0xFF, 'z');
    EXPECT_TRUE(wk_hot_key_remove(keys::word(0x12, 'e')));
    EXPECT_FALSE(wk_hot_key_remove(keys::word(0x12, 'e')));
    type("e");
    EXPECT_EQ(wk_read_key() & 0xFF, 'e');
}

// ---- menus ----

std::vector<int> ran;
void record_item() { ran.push_back(wk_menu_item_id()); }
int windowsWhenRun = 0;
void count_windows() {
    ran.push_back(wk_menu_item_id());
    // The bar is open; its pull-down is not: it was closed before this item ran.
    windowsWhenRun = text(3, 10, 4) == "Open" ? 2 : 1;
}

const WkMenuItem FILE_ITEMS[] = {
    {"Open  ", 11, 'O', 0, 0, 0, 0, record_item, nullptr},
    {"Gone  ", 12, 'G', 0, 1, 0, WK_ITEM_DIMMED, record_item, nullptr},
    {"Edit  ", 13, 'd', 0, 2, 0, WK_ITEM_CLOSE_FIRST, count_windows, nullptr},
    {"Quit  ", 14, 'Q', keys::word(0x2D, 0), 3, 0, 0, record_item, nullptr},
};
const WkMenu FILE_MENU{2,     9,    7,          16,   WK_BORDER_SINGLE_TOP_DOUBLE_SIDES,
                       false, 0x19, 0x1E,       0x1F, 0x10,
                       0x5E,  0x08, FILE_ITEMS, 4};
const WkMenuItem MAP_ITEMS[] = {
    {"Send", 21, 'S', 0, 0, 0, 0, record_item, nullptr},
};
const WkMenu MAP_MENU{2,     29,   4,         40,   WK_BORDER_SINGLE_TOP_DOUBLE_SIDES,
                      false, 0x19, 0x1E,      0x1F, 0x10,
                      0x5E,  0x08, MAP_ITEMS, 1};
const WkMenuItem BAR_ITEMS[] = {
    {"File ", 1, 'F', keys::function_key(2), 0, 9, 0, nullptr, &FILE_MENU},
    {"Map", 2, 'M', keys::function_key(3), 0, 29, 0, nullptr, &MAP_MENU},
};
const WkMenu BAR{1, 1, 1, 78, WK_BORDER_NONE, true, 0x1E, 0x1E, 0x1F, 0x10, 0x5E, -1, BAR_ITEMS, 2};

// Ends a menu run from inside: a routine that turns escape checking on and pushes Esc.
void leave_menu() {
    wk_set_escape_checking(true);
    bios_key_push(keys::ESC);
    bios_key_push(keys::ESC);
}

TEST_F(WindowKit, MenuLettersHotKeysDimmedAndCloseFirstItems) {
    ran.clear();
    windowsWhenRun = 0;
    wk_hot_key_add(keys::function_key(10), leave_menu);
    keys({keys::ESC,                           // nothing on the bar while escape checking is off
          *keys::for_char('f'),                // opens File
          *keys::for_char('g'),                // dimmed: a beep, nothing runs
          *keys::for_char('o'),                // runs Open with File still open
          keys::function_key(3),               // Map's hot key from inside File opens Map
          keys::word(0x2D, 0),                 // Quit's hot key from inside Map
          keys::ESC,                           // Map closes, back on the bar with Map selected
          keys::ENTER, keys::ENTER,            // opens Map, runs Send
          keys::ESC, keys::LEFT, keys::ENTER,  // back to File and open it
          *keys::for_char('D'),                // Edit: File closes before it runs
          keys::function_key(10)});
    EXPECT_EQ(wk_menu_run(&BAR), WK_ERR_ESCAPE);
    EXPECT_EQ((std::vector<int>{11, 14, 21, 13}), ran);
    EXPECT_EQ(windowsWhenRun, 1);
    EXPECT_EQ(wk_active(), -1);  // the menu's windows are closed
    EXPECT_EQ(wk_menu_item_id(), 0);
}

TEST_F(WindowKit, MenuDrawsLettersDimmedItemsAndTheBar) {
    ran.clear();
    wk_hot_key_add(keys::function_key(10), [] {
        // Looked at while File is open with Open selected.
        EXPECT_EQ(text(3, 10, 6), "Open  ");
        EXPECT_EQ(attr(3, 10), 0x5E);  // selected
        EXPECT_EQ(attr(4, 10), 0x10);  // dimmed, letter unmarked
        EXPECT_EQ(text(5, 10, 4), "Edit");
        EXPECT_EQ(attr(5, 10), 0x1E);
        EXPECT_EQ(attr(5, 11), 0x1F);        // its letter 'd'
        EXPECT_EQ(text(2, 9, 1), "\xD6");    // single top, double sides
        EXPECT_EQ(attr(3, 17), 0x08);        // shadow
        EXPECT_EQ(text(1, 10, 5), "File ");  // the bar has no border: inside 9 is column 10
        EXPECT_EQ(attr(1, 10), 0x5E);
        EXPECT_EQ(attr(1, 30), 0x1F);  // Map's letter on the bar
        leave_menu();
    });
    keys({keys::ENTER, keys::function_key(10)});
    EXPECT_EQ(wk_menu_run(&BAR), WK_ERR_ESCAPE);
    EXPECT_TRUE(ran.empty());
}

// ---- forms ----

bool even(int v) { return v % 2 == 0; }

TEST_F(WindowKit, FormRefusesValuesOutsideTheirRuleUntilMended) {
    wk_open(9, 20, 13, 60, WK_BORDER_SINGLE, 0x1E, 0x1E);
    char minutes[3] = "05";
    char seconds[3] = "07";
    WkField fields[2];
    fields[0] = {1, 21, "##", minutes, false, true, 0, 59, nullptr, 0};
    fields[1] = {1, 24, "##", seconds, false, true, 0, 59, even, 0};
    // 60 is refused; the cursor goes back to the minutes, where 42 is typed and the cursor
    // moves on to the seconds; there 7 is odd and refused too.
    type("6033\r427\r8\r");
    EXPECT_EQ(wk_form(fields, 2, 0x70, 0x71), WK_OK);
    EXPECT_EQ(fields[0].value, 42);
    EXPECT_EQ(fields[1].value, 8);
    EXPECT_STREQ(minutes, "42");
    EXPECT_STREQ(seconds, "8 ");
    EXPECT_EQ(text(11, 45, 2), "8 ");  // inside column 24 is screen column 45
    EXPECT_EQ(attr(11, 45), 0x71);
}

TEST_F(WindowKit, FormFieldsTakeOnlyWhatTheirPictureAllows) {
    wk_open(6, 6, 8, 49, WK_BORDER_SINGLE, 0x1E, 0x1E);
    char digits[4] = "123";
    char name[9] = "*.MAP";
    WkField fields[2];
    fields[0] = {0, 1, "###", digits};
    fields[1] = {0, 10, "WWWWWWWW", name, true};
    type("4x5");  // x is no digit: beeps
    keys({keys::TAB});
    type("a<b.c\r");  // < is no file-name character
    EXPECT_EQ(wk_form(fields, 2, 0x70, 0x0F), WK_OK);
    EXPECT_STREQ(digits, "45 ");
    EXPECT_STREQ(name, "AB.C    ");
    char one[2] = "3";
    WkField single{0, 1, "#", one};
    keys({keys::ESC});
    EXPECT_EQ(wk_form(&single, 1, 0x70, 0x0F), WK_ERR_ESCAPE);
    EXPECT_EQ(wk_error(), WK_ERR_ESCAPE);
}

TEST_F(WindowKit, LineInputNeverWritesPastItsBuffer) {
    const WkWindow w = wk_open(2, 2, 4, 76, WK_BORDER_SINGLE, 0x19, 0x1E);
    char buffer[8] = {};
    std::memset(buffer, 0, sizeof buffer);
    char guard[4] = "ok";
    type("ABCDEFGHIJ");
    keys({keys::BACKSPACE, keys::ESC});  // Esc is ignored while escape checking is off
    type("Z\r");
    EXPECT_EQ(wk_line_input(buffer, 8), WK_OK);
    EXPECT_STREQ(buffer, "ABCDEFZ");
    EXPECT_STREQ(guard, "ok");
    EXPECT_EQ(text(3, 3, 8), "ABCDEFZ ");
    wk_set_escape_checking(true);
    keys({keys::ESC});
    EXPECT_EQ(wk_line_input(buffer, 8), WK_ERR_ESCAPE);
    (void)w;
}

// ---- pick lists ----

TEST_F(WindowKit, PickListPreselectsScrollsAndGivesTheIndex) {
    const char* items[] = {"A:", "B:", "C:", "D:", "E:", "F:"};
    WkPickStyle style;
    style.borderAttr = 0x19;
    style.itemAttr = 0x1E;
    style.selectAttr = 0x5E;
    style.shadowAttr = 0x08;
    // Three rows for six items, the fifth preselected: the list shows C: to E:.
    bios_key_push(keys::function_key(10));
    wk_hot_key_add(keys::function_key(10), [] {
        EXPECT_EQ(text(3, 11, 2), "C:");
        EXPECT_EQ(text(5, 11, 2), "E:");
        EXPECT_EQ(attr(5, 11), 0x5E);
        EXPECT_EQ(text(2, 13, 1), "\xBB");  // as wide as the longest item
    });
    keys({keys::DOWN, keys::DOWN, keys::ENTER});
    EXPECT_EQ(wk_pick(2, 10, 6, 0, items, 6, 4, &style), 0);  // Down from F: goes round to A:
    keys({*keys::for_char('d'), keys::ENTER});
    EXPECT_EQ(wk_pick(2, 10, 6, 0, items, 6, 0, &style), 3);
    keys({keys::ESC});
    EXPECT_EQ(wk_pick(2, 10, 6, 0, items, 6, 0, &style), -1);
    EXPECT_EQ(wk_error(), WK_ERR_ESCAPE);
    EXPECT_EQ(wk_active(), -1);
}

// ---- the file pick list ----

struct FilePick : WindowKit {
    std::filesystem::path c;
    void SetUp() override {
        char pattern[] = "/tmp/vantor-wk-XXXXXX";
        c = ::mkdtemp(pattern);
        config.drives = {{'C', c.string()}};
        dos_boot(config);
        WindowKit::SetUp();
    }
    void TearDown() override {
        WindowKit::TearDown();
        dos_reset();
        std::filesystem::remove_all(c);
    }
    void file(const std::string& name) {
        std::filesystem::create_directories((c / name).parent_path());
        std::ofstream(c / name) << "x";
    }
};

TEST_F(FilePick, WalksDirectoriesAndGivesTheFullPath) {
    file("SONGS/DEEP/LAST.MAP");
    file("SONGS/TAKE1.MAP");
    file("ONE.MAP");
    file("NOTES.TXT");
    WkPickStyle style;
    char path[80];
    // The root lists SONGS\ then ONE.MAP; into SONGS: ..\ DEEP\ TAKE1.MAP; down twice, Enter.
    keys({keys::ENTER, keys::DOWN, keys::DOWN, keys::ENTER});
    ASSERT_EQ(wk_file_pick("C:*.map", 2, 2, 12, 77, &style, path, sizeof path), WK_OK);
    EXPECT_STREQ(path, "C:\\SONGS\\TAKE1.MAP");
    // Into SONGS, into DEEP, up again with ..\, choose TAKE1.
    keys({keys::ENTER, keys::DOWN, keys::ENTER, keys::ENTER, keys::DOWN, keys::DOWN, keys::ENTER});
    ASSERT_EQ(wk_file_pick("C:\\*.MAP", 2, 2, 12, 77, &style, path, sizeof path), WK_OK);
    EXPECT_STREQ(path, "C:\\SONGS\\TAKE1.MAP");
    // What the list shows.
    bios_key_push(keys::function_key(10));
    wk_hot_key_add(keys::function_key(10), [] {
        EXPECT_EQ(text(3, 3, 6), "SONGS\\");
        EXPECT_EQ(text(4, 3, 9), "NOTES.TXT");
        EXPECT_EQ(text(5, 3, 7), "ONE.MAP");
    });
    keys({keys::ESC});
    EXPECT_EQ(wk_file_pick("C:*.*", 2, 2, 12, 77, &style, path, sizeof path), WK_ERR_ESCAPE);
    char small[8];
    keys({keys::DOWN, keys::ENTER});
    EXPECT_EQ(wk_file_pick("C:*.map", 2, 2, 12, 77, &style, small, sizeof small), WK_ERR_NO_ROOM);
}

TEST_F(FilePick, NothingMatchedAndBadPaths) {
    file("NOTES.TXT");
    WkPickStyle style;
    char path[80];
    EXPECT_EQ(wk_file_pick("C:*.map", 2, 2, 12, 77, &style, path, sizeof path), WK_ERR_NO_FILES);
    EXPECT_EQ(wk_error(), WK_ERR_NO_FILES);
    EXPECT_EQ(wk_file_pick("C:\\NOWHERE\\*.map", 2, 2, 12, 77, &style, path, sizeof path),
              WK_ERR_BAD_PATH);
    EXPECT_EQ(wk_file_pick("Q:*.map", 2, 2, 12, 77, &style, path, sizeof path), WK_ERR_BAD_PATH);
    EXPECT_STREQ(wk_error_text(WK_ERR_BAD_PATH), "Path invalid or not found");
}

}  // namespace
