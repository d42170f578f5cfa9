// The File menu's Load, Save and Delete in scripted sessions: the name question, the drive and
// file lists, the questions before a file is overwritten or deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scratch_folder.h"
#include "screen_steps.h"

namespace {

using namespace synctest;

const std::string DEFAULT_FILE =
    std::string("\x44"
                "\xF0\x7F\x00\x01\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\xF7\xFE"
                "\xF0\x7E\x00\x04\x00\x00\x60\x00\x00\x00\x00\x00\x00\xF7\xFE"
                "\xF0\x00\x00\x2F\x02\x20\x00\x1E\x60\x00\x00\x00\x0C\x03\x7F\x7F\x0B\xF7\xFE\xFF",
                52);

// Saves under a typed name: File, Save, the name, Enter (and the answer to a question).
Steps& save_as(Steps& steps, const std::string& name) {
    return steps.key("F").key("S").type(name).key("Enter");
}

TEST(SyncutilFileMenu, SaveAddsTheExtensionAndAsksBeforeOverwriting) {
    Steps steps;
    steps.started();
    steps.key("F").key("S").screen();            // 1: the name question
    steps.type("SONG  ").key("Enter").screen();  // 2: saving
    steps.pause(1500).key("Esc").key("M").key("i").type("034").key("Enter").key("Esc");
    save_as(steps, "SONG").screen();  // 3: the question
    steps.key("Enter").pause(300);    // kept
    steps.key("Esc");
    save_as(steps, "SONG.TXT").pause(1500).key("Esc");
    save_as(steps, "SONG").key("Y").pause(1500).screen();  // 4: overwritten
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(s1.ascii(2, 24, 30), "Enter Filename - (CR for menu)");
    EXPECT_EQ(s1.attr(2, 24), 0x5E);
    EXPECT_EQ(s1.text(2, 2, 1), U"╒");
    EXPECT_EQ(s1.attr(3, 77), 0x08);
    EXPECT_TRUE(Screen(run, 2).shows("Saving to SONG.map"));
    const Screen s3(run, 3);
    EXPECT_TRUE(s3.shows("File exists! Overwrite? N"));
    // The first save wrote the default map; SONG.TXT kept its extension and has the 3/4 map.
    const std::string txt = run.file("SONG.TXT");
    ASSERT_EQ(txt.size(), 52u);
    EXPECT_EQ(static_cast<unsigned char>(txt[0]), 0x43);
    const std::string song = run.file("SONG.MAP");
    ASSERT_EQ(song.size(), 52u);
    EXPECT_EQ(song, txt);  // overwritten after Y
    EXPECT_FALSE(std::filesystem::exists(run.dir / "SONG.$$$"));
}

TEST(SyncutilFileMenu, EnterKeepsAnExistingFile) {
    Steps steps;
    steps.started().key("M").key("i").type("034").key("Enter").key("Esc");
    save_as(steps, "SONG").key("Enter").pause(1500).key("Esc");
    save_as(steps, "song").key("N").pause(1500).screen();
    const auto run = synctest::run(steps, {{"SONG.MAP", DEFAULT_FILE}});
    ASSERT_TRUE(Screen(run, 1).complete()) << run.err;
    EXPECT_EQ(run.file("SONG.MAP"), DEFAULT_FILE);
}

TEST(SyncutilFileMenu, LoadFromTheDriveAndFileListsOrByName) {
    std::string threeFour = DEFAULT_FILE;
    threeFour[0] = '\x43';
    Steps steps;
    steps.statement("drive D texts");
    steps.started();
    steps.key("F").key("L").key("Enter").screen();       // 1: the drive list, C: preselected
    steps.key("Enter").screen();                         // 2: the files of C:
    steps.key("End").key("Enter").pause(1500).screen();  // 3: loaded
    steps.key("L").type("NOPE").key("Enter").screen();   // 4: no such file
    steps.key("Space").key("L").key("Space").key("Enter").key("Down").key("Enter").screen();  // 5
    steps.key("Space").screen();  // 6: every file of D:
    steps.key("Esc").screen();    // 7
    const auto run = synctest::run(steps, {{"SONG.MAP", threeFour}, {"texts/NOTES.TXT", "x"}});
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(s1.ascii(3, 17, 2), "A:");
    EXPECT_EQ(s1.ascii(6, 17, 2), "D:");
    EXPECT_EQ(s1.attr(5, 17), 0x5E);  // C:
    EXPECT_EQ(s1.text(2, 16, 1), U"╒");
    EXPECT_EQ(s1.text(7, 20, 1), U"╛");  // rows 2 to drives + 3
    const Screen s2(run, 2);
    // Directories first (drive D's folder and the trace are inside C:), then the map.
    EXPECT_EQ(s2.ascii(3, 3, 6), "TEXTS\\");
    EXPECT_EQ(s2.ascii(4, 3, 6), "TRACE\\");
    EXPECT_EQ(s2.ascii(5, 3, 8), "SONG.MAP");
    EXPECT_EQ(s2.attr(3, 3), 0x5E);
    EXPECT_EQ(s2.text(12, 77, 1), U"╛");  // the pick list's window ends at (12, 77)
    EXPECT_EQ(Screen(run, 3).ascii(19, 3, 15), "Time Sig:  3/ 4");
    const Screen s4(run, 4);
    EXPECT_TRUE(s4.shows("Can't open file (may not exist)"));
    EXPECT_TRUE(Screen(run, 5).shows("No '.map' files found...listing all files"));
    EXPECT_EQ(Screen(run, 6).ascii(3, 3, 9), "NOTES.TXT");
    EXPECT_FALSE(Screen(run, 7).shows("NOTES.TXT"));
    EXPECT_EQ(Screen(run, 7).ascii(19, 3, 15), "Time Sig:  3/ 4");
}

TEST(SyncutilFileMenu, DeleteAsksWithNAsTheDefault) {
    Steps steps;
    steps.started();
    steps.key("F").key("D").type("SONG").key("Enter").screen();      // 1
    steps.key("Enter").pause(200);                                   // kept
    steps.key("D").type("SONG").key("Enter").key("x").screen();      // 2: x is no answer
    steps.key("y").screen();                                         // 3
    steps.key("Space").key("D").type("SONG").key("Enter").screen();  // 4
    const auto run = synctest::run(steps, {{"SONG.MAP", DEFAULT_FILE}});
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_EQ(s1.ascii(10, 3, 25), "Delete File 'SONG.map'? N");
    EXPECT_EQ(s1.attr(10, 27), 0x6E);
    EXPECT_TRUE(Screen(run, 2).shows("Delete File 'SONG.map'? N"));
    EXPECT_TRUE(Screen(run, 3).shows("Deleted 'SONG.map'"));
    EXPECT_TRUE(Screen(run, 4).shows("'SONG.map' not found!"));
    EXPECT_FALSE(std::filesystem::exists(run.dir / "SONG.MAP"));
}

TEST(SyncutilFileMenu, AFileThatCannotBeDeletedIsNotReportedDeleted) {
    ScratchFolder folder;
    folder.file("SONG.MAP", DEFAULT_FILE);
    namespace fs = std::filesystem;
    fs::permissions(folder.path() / "SONG.MAP",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Steps steps;
    steps.statement("drive D " + folder.path().string());
    steps.started().key("F").key("D").type("D:SONG").key("Enter").key("y").screen();  // 1
    const auto run = synctest::run(steps);
    const Screen s1(run, 1);
    ASSERT_TRUE(s1.complete()) << run.err;
    EXPECT_TRUE(s1.shows("--ERROR--"));
    EXPECT_TRUE(s1.shows("Can't delete 'D:SONG.map': Access denied"));
    EXPECT_FALSE(s1.shows("Deleted"));
    EXPECT_EQ(folder.read("SONG.MAP"), DEFAULT_FILE);
}

TEST(SyncutilFileMenu, ALongNameStaysInItsBuffer) {
    // 80 characters typed: the question keeps 69, the rest beeps; ".map" still fits, and DOS
    // cuts the name to 8.3 as it stores it.
    Steps steps;
    steps.started().key("F").key("S").type(std::string(80, 'A')).key("Enter").pause(1500);
    steps.screen();
    const auto run = synctest::run(steps);
    ASSERT_TRUE(Screen(run, 1).complete()) << run.err;
    EXPECT_TRUE(Screen(run, 1).shows("Saving to " + std::string(69, 'A') + ".map") ||
                !Screen(run, 1).shows("Saving"));
    EXPECT_EQ(run.file("AAAAAAAA.MAP").size(), 52u);
    EXPECT_NE(run.err.find('\a'), std::string::npos);
}

}  // namespace
