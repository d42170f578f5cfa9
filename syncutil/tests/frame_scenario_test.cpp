// syncutil's frame in scripted sessions: the default map's windows, the menus, the message
// boxes, the directory listing, the disk-error box and every way out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "screen_steps.h"

namespace {

using namespace synctest;
using vantor::testing::run_scenario;

// A screen row of the map windows as it should read: the main window's and the map window's
// side lines ('?') and the texts at their screen columns.
std::string framed_row(std::initializer_list<std::pair<int, std::string>> texts) {
    std::string row(80, ' ');
    row[0] = row[1] = row[78] = row[79] = '?';
    for (const auto& [column, text] : texts)
        row.replace(static_cast<std::size_t>(column), text.size(), text);
    return row;
}

bool blank_screen(const Screen& s) {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (s.text(r, c, 1) != U" " || s.attr(r, c) != 0x07) return false;
    return true;
}

TEST(SyncutilFrame, TheDefaultMapFillsTheThreeWindows) {
    Steps steps;
    steps.started().screen();
    const auto run = synctest::run(steps);
    const Screen s(run, 1);
    ASSERT_TRUE(s.complete()) << run.err;

    // Start Time: the labels and 00:00:30:00:00 centred.
    EXPECT_EQ(s.line(3), framed_row({{33, "Hr:Mn:Sc:Fm:Bt"}}));
    EXPECT_EQ(s.line(4), framed_row({{33, "00:00:30:00:00"}}));
    EXPECT_EQ(s.ascii(5, 33, 15), " Song Location ");
    // The list: entry 001 at 0000:00:0 with 060, entry 002 at 1023:03:3 with Continue.
    EXPECT_EQ(s.line(7), framed_row({{24, "001"}, {34, "0000:00:0"}, {51, "060"}}));
    EXPECT_EQ(s.line(8), framed_row({{24, "002"}, {34, "1023:03:3"}, {51, "Continue"}}));
    for (int r = 9; r <= 16; ++r) EXPECT_EQ(s.line(r), framed_row({})) << r;
    // Other Info: 4/4 with the numerator in two places and " 4"; the types, offset, user bits
    // and format.
    EXPECT_EQ(s.line(19), framed_row({{3, "Time Sig:  4/ 4"},
                                      {22, "Start Type: Start w/o Clock "},
                                      {55, "Stop Type: Continue"}}));
    EXPECT_EQ(
        s.line(21),
        framed_row({{3, "SMPTE Offset = Hr:Mn:Sc:Fm"}, {38, "-UserBits-"}, {55, "SMPTE Format"}}));
    EXPECT_EQ(s.line(22), framed_row({{18, "00:00:00:00"}, {39, "00000000"}, {59, "30ND"}}));
    // Labels in the label colour, values in the value colour, borders as labels.
    EXPECT_EQ(s.attr(19, 3), 0x70);
    EXPECT_EQ(s.attr(19, 14), 0x71);
    EXPECT_EQ(s.attr(21, 38), 0x70);
    EXPECT_EQ(s.attr(22, 39), 0x71);
    EXPECT_EQ(s.attr(7, 24), 0x71);
    EXPECT_EQ(s.attr(6, 1), 0x70);
    EXPECT_EQ(s.text(6, 1, 1), U"╒");
    EXPECT_EQ(s.text(17, 78, 1), U"╛");
    // The main window and its bar.
    EXPECT_EQ(s.ascii(0, 2, 27), " CHRONEX Plus MIDI Utility ");
    EXPECT_EQ(s.attr(0, 2), 0x09);
    EXPECT_EQ(s.ascii(1, 17, 5), "File ");
    EXPECT_EQ(s.ascii(1, 35, 8), "Song Map");
    EXPECT_EQ(s.ascii(1, 53, 5), "SMPTE");
    EXPECT_EQ(s.attr(1, 17), 0x5E);  // the bar's first selection
    EXPECT_EQ(s.attr(1, 40), 0x1F);  // M, the quick-select letter
    EXPECT_EQ(s.attr(1, 35), 0x1E);
}

TEST(SyncutilFrame, MonochromeDisplayGetsTheMonochromeSet) {
    Steps steps;
    steps.statement("video mono").started().screen();
    const auto run = synctest::run(steps);
    const Screen s(run, 1);
    ASSERT_TRUE(s.complete()) << run.err;
    EXPECT_EQ(s.ascii(7, 24, 3), "001");
    EXPECT_EQ(s.attr(7, 24), 0x0F);
    EXPECT_EQ(s.attr(19, 3), 0x70);
    EXPECT_EQ(s.attr(1, 17), 0x70);
    EXPECT_EQ(s.attr(0, 0), 0x0F);
}

TEST(SyncutilFrame, MenusTakeEscAltXAndTheEditorKey) {
    Steps steps;
    steps.started().screen();              // 1
    steps.key("Esc").screen();             // 2: nothing on the bar
    steps.key("F").screen();               // 3: File open
    steps.key("Esc").screen();             // 4: closed again
    steps.key("F").key("Alt-X").screen();  // 5: the quit question over File
    steps.key("N").screen();               // 6: back in File
    steps.key("Right").key("e").screen();  // 7: Song Map open, then the editor
    steps.key("Esc").screen();             // 8: Song Map back
    steps.key("Alt-X").key("Enter");
    const auto run = synctest::run(steps);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const Screen start(run, 1);
    ASSERT_TRUE(start.complete());
    EXPECT_TRUE(Screen(run, 2).same_as(start));
    const Screen file(run, 3);
    EXPECT_EQ(file.ascii(3, 18, 11), "Load       ");
    EXPECT_EQ(file.ascii(8, 18, 11), "Quit       ");
    EXPECT_EQ(file.attr(3, 18), 0x5E);  // the first item selected
    EXPECT_EQ(file.attr(4, 18), 0x1F);  // S of Save
    EXPECT_EQ(file.attr(6, 20), 0x1F);  // r of Directory
    EXPECT_EQ(file.text(2, 17, 1), U"╓");
    EXPECT_EQ(file.attr(4, 30), 0x08);  // the shadow
    EXPECT_TRUE(Screen(run, 4).same_as(start));
    const Screen quit(run, 5);
    EXPECT_EQ(quit.ascii(11, 27, 22), " Quit: Are you sure? Y");
    EXPECT_EQ(quit.attr(11, 48), 0x6E);
    EXPECT_EQ(quit.ascii(3, 18, 4), "Load");
    EXPECT_TRUE(Screen(run, 6).same_as(file));
    const Screen editing(run, 7);
    EXPECT_EQ(editing.ascii(17, 17, 50), " <ESC> ends, <INS> adds entry, <DEL> deletes entry");
    EXPECT_EQ(editing.attr(17, 17), 0x5E);
    EXPECT_FALSE(editing.shows("Send Map"));  // the pull-down stepped aside
    EXPECT_EQ(editing.attr(7, 34), 0x5E);     // the cursor on the first location
    const Screen back(run, 8);
    EXPECT_EQ(back.ascii(3, 36, 8), "Send Map");
    EXPECT_EQ(back.text(17, 17, 50), std::u32string(50, U'═'));
    EXPECT_EQ(back.attr(17, 17), 0x70);
    // Quit with Enter: the screen as it was before the program, the cursor shown where it was.
    EXPECT_TRUE(blank_screen(Screen(run, "end")));
    EXPECT_EQ(run.trace("cursor-end.txt"), "0 0 shown\n");
    EXPECT_EQ(run.err.find("FATAL"), std::string::npos);
}

TEST(SyncutilFrame, FatalExitsGiveTheScreenBack) {
    struct Case {
        const char* name;
        std::string machine;
        std::vector<std::string> args;
        const char* box;
    } cases[] = {
        {"no card at the port", "", {"300"}, "MPU failed to initialize!"},
        {"no interrupt line", "card 330 irq 0\n", {}, "MPU found but no interrupts detected."},
        {"a card that never answers", "card 330 mute\n", {"330"}, "MPU failed to initialize!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Steps steps;
        steps.machine = c.machine;
        steps.key("Space", 300).screen().key("Space");
        const auto run = synctest::run(steps, {}, c.args);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(Screen(run, 1).shows(c.box));
        EXPECT_NE(run.err.find("\nFATAL - MPU error\n"), std::string::npos) << run.err;
        EXPECT_TRUE(blank_screen(Screen(run, "end")));
        EXPECT_EQ(run.trace("cursor-end.txt"), "0 0 shown\n");
    }
}

// The probe shows one error box with a text of a given length.
vantor::testing::ScenarioResult box_of_length(int length) {
    return run_scenario("syncutil_box_probe", "at 100 screen\nat 200 key Space\n",
                        {"-length", std::to_string(length)});
}

TEST(SyncutilFrame, MessageBoxesFitTheirTextOrSayItIsTooBig) {
    // 160 characters on 80 columns: the box says so instead, centred: L = 29, columns 24-56.
    {
        const auto run = box_of_length(160);
        const Screen s(run, 1);
        ASSERT_TRUE(s.complete()) << run.err;
        EXPECT_EQ(s.ascii(11, 36, 9), "--ERROR--");
        EXPECT_EQ(s.ascii(12, 26, 29), "Error message too big for box");
        EXPECT_EQ(s.ascii(14, 33, 14), "Press a key...");
        EXPECT_EQ(s.text(9, 24, 1), U"╔");
        EXPECT_EQ(s.text(15, 56, 1), U"╝");
        EXPECT_EQ(s.attr(9, 24), 0x4E);
        EXPECT_EQ(s.attr(12, 26), 0x4F);
        EXPECT_EQ(s.attr(14, 33), 0xCE);
        EXPECT_EQ(s.attr(10, 57), 0x07);  // the shadow
    }
    // 120 characters do not fit one line: two lines, broken at a blank, inside the screen.
    {
        const auto run = box_of_length(120);
        const Screen s(run, 1);
        ASSERT_TRUE(s.complete()) << run.err;
        EXPECT_FALSE(s.shows("too big"));
        EXPECT_TRUE(s.shows("abcdefghi abcdefghi"));
        EXPECT_NE(s.line(12).find("abcdefghi"), std::string::npos);
        EXPECT_NE(s.line(13).find("abcdefghi"), std::string::npos);
    }
}

TEST(SyncutilFrame, IncompleteDumpBoxSpansColumns13To67) {
    // The reply starts but never ends: after the time-out the 51-character box, then the
    // clear-map question, answered N.
    Steps steps;
    steps.started().key("M").key("G").pause(1400).midi("F0 00 00 2F 02 20 00 1E").pause(4000);
    steps.screen();
    steps.key("Space").screen().key("N").screen();
    const auto run = synctest::run(steps);
    const Screen box(run, 1);
    ASSERT_TRUE(box.complete()) << run.err;
    EXPECT_EQ(box.ascii(12, 15, 51), "TIMEOUT: Incomplete dump request (please clear map)");
    EXPECT_EQ(box.text(9, 13, 1), U"╔");
    EXPECT_EQ(box.text(9, 67, 1), U"╗");
    EXPECT_EQ(box.attr(9, 13), 0x4E);
    EXPECT_NE(box.text(9, 12, 1), U"═");
    EXPECT_NE(box.text(9, 68, 1), U"═");
    EXPECT_TRUE(Screen(run, 2).shows("Clear map: Are you sure? N"));
    const Screen after(run, 3);
    EXPECT_FALSE(after.shows("Clear map"));
    EXPECT_EQ(after.ascii(8, 24, 3), "002");  // the map as it was
    EXPECT_EQ(after.ascii(19, 55, 19), "Stop Type: Continue");
}

std::map<std::string, std::string> map_files(int count) {
    std::map<std::string, std::string> files;
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%02d.MAP", i);
        files[name] = "x";
    }
    files["OTHER.TXT"] = "not listed";
    return files;
}

TEST(SyncutilFrame, DirectoryListingOfThirtyFilesNeedsNoPause) {
    Steps steps;
    steps.started().key("F").key("r").screen().key("Enter").screen().key("Space").screen();
    const auto run = synctest::run(steps, map_files(30));
    const Screen question(run, 1);
    ASSERT_TRUE(question.complete()) << run.err;
    EXPECT_EQ(question.ascii(6, 22, 12), "[ Filespec ]");
    EXPECT_EQ(question.ascii(7, 8, 6), "*.map ");
    EXPECT_EQ(question.attr(7, 8), 0x71);
    const Screen list(run, 2);
    EXPECT_EQ(list.ascii(4, 30, 13), "[ Directory ]");
    EXPECT_EQ(list.ascii(5, 15, 38), " S01.MAP        S02.MAP        S03.MAP");
    EXPECT_EQ(list.ascii(14, 15, 38), " S28.MAP        S29.MAP        S30.MAP");
    EXPECT_EQ(list.attr(5, 16), 0x1F);
    EXPECT_EQ(list.ascii(15, 15, 33), " Files found:  30  Press a key...");
    EXPECT_EQ(list.attr(15, 16), 0x5E);
    EXPECT_FALSE(list.shows("continue"));
    EXPECT_FALSE(list.shows("OTHER"));
    EXPECT_FALSE(Screen(run, 3).shows("Files found"));  // the listing is closed
}

TEST(SyncutilFrame, DirectoryListingOfFortyFiveFilesPausesAfterFourteenLines) {
    Steps steps;
    steps.started().key("F").key("r").key("Enter").screen().key("Space").screen();
    const auto run = synctest::run(steps, map_files(45));
    const Screen page(run, 1);
    ASSERT_TRUE(page.complete()) << run.err;
    EXPECT_EQ(page.ascii(18, 15, 38), " S40.MAP        S41.MAP        S42.MAP");
    EXPECT_EQ(page.ascii(19, 15, 28), " Press a key to continue....");
    EXPECT_EQ(page.attr(19, 16), 0x1E);
    const Screen end(run, 2);
    EXPECT_EQ(end.ascii(18, 15, 38), " S43.MAP        S44.MAP        S45.MAP");
    EXPECT_EQ(end.ascii(19, 15, 33), " Files found:  45  Press a key...");
    EXPECT_EQ(end.ascii(5, 15, 8), " S04.MAP");  // scrolled up by one line
}

TEST(SyncutilFrame, DiskErrorBoxRetriesCancelsAndEnds) {
    // Drive D is a folder that is not there: a drive without its disk.
    Steps steps;
    steps.statement("drive D nowhere");
    steps.started().key("F").key("S").type("D:X").key("Enter").screen();  // 1: the box
    steps.key("T").screen();              // 2: tried again, the box again
    steps.key("C").pause(1200).screen();  // 3: the look for the file failed: saving; the box again
    // The save itself looks at the drive twice (whether the file is there, then the create).
    steps.key("C").pause(200).key("C").pause(200).screen();  // 4: the create failed
    steps.key("Space").key("F").key("S").type("D:X").key("Enter").key("E");
    const auto run = synctest::run(steps);
    const Screen box(run, 1);
    ASSERT_TRUE(box.complete()) << run.err;
    EXPECT_EQ(box.text(8, 27, 26), U"╓────────────────────────╖");
    EXPECT_EQ(box.ascii(9, 28, 24), "     ===> HEY! <===     ");
    EXPECT_EQ(box.ascii(14, 28, 24), " Disk Drive Not Ready.  ");
    EXPECT_EQ(box.ascii(19, 28, 24), " Hit 'C' to Cancel      ");
    EXPECT_EQ(box.text(20, 27, 26), U"╙────────────────────────╜");
    EXPECT_EQ(box.attr(14, 28), 0x07);
    EXPECT_TRUE(Screen(run, 2).same_as(box));
    EXPECT_TRUE(Screen(run, 3).shows("HEY!"));
    EXPECT_TRUE(Screen(run, 4).shows("Can't open file"));
    EXPECT_FALSE(Screen(run, 4).shows("HEY!"));
    // E ends the program: the card is reset and the screen comes back.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto card = vantor::testing::card_exchanges(run);
    auto last = card.rbegin();
    while (last != card.rend() && last->what != "cmd") ++last;
    ASSERT_NE(last, card.rend());
    EXPECT_EQ(last->value, 0xFF);
    EXPECT_TRUE(blank_screen(Screen(run, "end")));
}

// A folder outside the run that can be read but not written into (a write-protected disk):
// chmod stops an ordinary user, the immutable flag the superuser too.
struct LockedFolder {
    std::filesystem::path path;
    bool locked = false;
    LockedFolder() {
        char pattern[] = "/tmp/vantor-locked-XXXXXX";
        path = ::mkdtemp(pattern);
        ::chmod(path.c_str(), 0555);
        locked = ::access(path.c_str(), W_OK) != 0;
        if (!locked) {
            const std::string command = "chattr +i '" + path.string() + "' 2>/dev/null";
            locked = std::system(command.c_str()) == 0 && ::access(path.c_str(), W_OK) != 0;
        }
    }
    ~LockedFolder() {
        const std::string command = "chattr -i '" + path.string() + "' 2>/dev/null";
        (void)std::system(command.c_str());
        ::chmod(path.c_str(), 0755);
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

TEST(SyncutilFrame, SavingToAWriteProtectedFolderAsksTryCancelOrEnd) {
    LockedFolder folder;
    if (!folder.locked) GTEST_SKIP() << "no way to lock a folder here";
    Steps steps;
    steps.statement("drive D " + folder.path.string());
    steps.started().key("F").key("S").type("D:SONG").key("Enter").pause(1300).screen();  // 1
    steps.key("t").screen();             // 2: tried again: the box again
    steps.key("c").pause(200).screen();  // 3: given up: the save failed
    steps.key("Space").key("S").type("D:SONG").key("Enter").pause(1300).key("E");
    const auto run = synctest::run(steps);
    const Screen box(run, 1);
    ASSERT_TRUE(box.complete()) << run.err;
    EXPECT_EQ(box.ascii(14, 28, 24), " Disk Write Protected.  ");
    EXPECT_EQ(box.ascii(17, 28, 24), " Hit 'T' to Try Again   ");
    EXPECT_EQ(box.ascii(18, 28, 24), " Hit 'E' to ExitProgram ");
    EXPECT_TRUE(Screen(run, 2).same_as(box));
    const Screen failed(run, 3);
    EXPECT_FALSE(failed.shows("HEY!"));
    EXPECT_TRUE(failed.shows("Can't open file"));
    // E: the program ends through DOS, and still resets the card and gives the screen back.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto card = vantor::testing::card_exchanges(run);
    ASSERT_FALSE(card.empty());
    auto last = card.rbegin();
    while (last != card.rend() && last->what != "cmd") ++last;
    ASSERT_NE(last, card.rend());
    EXPECT_EQ(last->value, 0xFF);
    EXPECT_TRUE(blank_screen(Screen(run, "end")));
    EXPECT_EQ(run.trace("cursor-end.txt"), "0 0 shown\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

}  // namespace
