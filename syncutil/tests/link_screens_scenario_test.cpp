// What the screens show around the sync box and the host: sending and fetching the map with the
// status boxes, the version box and the command shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "screen_steps.h"

namespace {

using namespace synctest;

TEST(SyncutilLinkScreens, SendAndGetShowTheirStatusAndTheFetchedMap) {
    Steps steps;
    steps.statement("syncbox");
    steps.started().key("M").key("M").screen(300);  // 1: sending
    steps.pause(1500).key("G").screen(300);         // 2: asking
    steps.pause(2500).key("Esc").screen();          // 3: the box's map
    const auto run = synctest::run(steps);
    const Screen sending(run, 1);
    ASSERT_TRUE(sending.complete()) << run.err;
    EXPECT_TRUE(sending.shows("Sending current Tempo Map thru MIDI"));
    EXPECT_TRUE(Screen(run, 2).shows("Sending Dump Request Message thru MIDI"));
    const Screen fetched(run, 3);
    EXPECT_FALSE(fetched.shows("thru MIDI"));
    // The box was sent the default map, so it gives that back: tempo 60.
    EXPECT_EQ(fetched.ascii(7, 24, 30), "001       0000:00:0        060");
    EXPECT_EQ(fetched.ascii(8, 24, 35), "002       1023:03:3        Continue");
}

TEST(SyncutilLinkScreens, GetMapFetchesWhatTheBoxHolds) {
    // A box fresh from the factory holds tempo 120 at location 0.
    Steps steps;
    steps.statement("syncbox");
    steps.started().key("M").key("G").pause(2500).key("Esc").screen();
    const auto run = synctest::run(steps);
    ASSERT_TRUE(Screen(run, 1).complete()) << run.err;
    EXPECT_EQ(Screen(run, 1).ascii(7, 24, 30), "001       0000:00:0        120");
}

TEST(SyncutilLinkScreens, VersionBoxTakesAnyKeyAndTheHotKeysComeBack) {
    Steps steps;
    steps.started().key("Alt-V").screen();  // 1
    steps.key("e").screen();                // 2: closes the box, no editor
    steps.key("e").screen();                // 3: now the editor
    const auto run = synctest::run(steps);
    const Screen box(run, 1);
    ASSERT_TRUE(box.complete()) << run.err;
    EXPECT_NE(box.line(10).find("Version 1.2"), std::string::npos);
    EXPECT_NE(box.line(11).find("Built "), std::string::npos);
    EXPECT_NE(box.line(13).find("...Press a key..."), std::string::npos);
    EXPECT_EQ(box.attr(10, box.line(10).find("Version")), 0x4F);
    EXPECT_EQ(box.attr(11, box.line(11).find("Built")), 0x47);
    EXPECT_EQ(box.attr(13, box.line(13).find("...Press")), 0xCF);
    EXPECT_FALSE(Screen(run, 2).shows("Version 1.2"));
    EXPECT_FALSE(Screen(run, 2).shows("<ESC> ends"));
    EXPECT_TRUE(Screen(run, 3).shows("<ESC> ends"));
}

TEST(SyncutilLinkScreens, CommandShellGivesTheScreenBack) {
    struct Case {
        const char* comspec;
        bool runs;
    } cases[] = {{"/bin/true", true}, {"C:\\NOSHELL.COM", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comspec);
        Steps steps;
        steps.statement(std::string("env COMSPEC ") + c.comspec);
        steps.started().key("F").screen().key("T").pause(500).screen();
        const auto run = synctest::run(steps);
        const Screen before(run, 1);
        ASSERT_TRUE(before.complete()) << run.err;
        const Screen after(run, 2);
        if (c.runs) {
            // The same characters; the File menu's bar now sits on ToDOS Shell.
            EXPECT_EQ(after.screen.rows, before.screen.rows);
            EXPECT_EQ(after.attr(7, 18), 0x5E);
        } else {
            EXPECT_TRUE(after.shows("Cannot start the command interpreter: File not found"));
            EXPECT_TRUE(after.shows("ToDOS Shell"));  // the screen behind the box came back
        }
    }
}

TEST(SyncutilLinkScreens, CommandShellPromptSaysHowToComeBack) {
    // The terminal is handed to the interpreter without the program's screen, so its prompt is
    // what tells the user how to come back. A stand-in interpreter writes down PROMPT, PS1 and
    // PROMPT_COMMAND: as a POSIX shell of the host (PS1), as bash (whose start-up files set PS1
    // again, so the line comes from PROMPT_COMMAND) and under a DOS name on a drive (PROMPT).
    std::string pattern = (std::filesystem::temp_directory_path() / "syncshell-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path seen = folder / "prompt.txt";
    for (const char* name : {"shell.sh", "bash", "SHELL.BAT"}) {
        const std::filesystem::path shell = folder / name;
        std::FILE* f = std::fopen(shell.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(
            f, "#!/bin/sh\nprintf '%%s|%%s|%%s' \"$PROMPT\" \"$PS1\" \"$PROMPT_COMMAND\" > '%s'\n",
            seen.c_str());
        std::fclose(f);
        std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
    }
    const struct {
        std::string machine;
        std::string expected;
        // The fields compared, up to the bar after the last: the DOS case PROMPT only (sh gives
        // itself a PS1), the plain shell's not PROMPT_COMMAND (the host's may come through).
        int fields;
    } cases[] = {
        {"env COMSPEC " + (folder / "shell.sh").string(), "|Type exit to return....\n\n$ |", 2},
        {"env COMSPEC " + (folder / "bash").string(),
         "|$ |printf '%s\\n\\n' 'Type exit to return....'", 3},
        {"drive D " + folder.string() + "\nenv COMSPEC D:\\SHELL.BAT",
         "Type EXIT to return....$_$_$n$g|", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        std::filesystem::remove(seen);
        Steps steps;
        steps.statement(c.machine);
        steps.started().key("F").key("T").pause(500).screen();
        const auto run = synctest::run(steps);
        ASSERT_TRUE(Screen(run, 1).complete()) << run.err;
        std::string prompts;
        if (std::FILE* f = std::fopen(seen.c_str(), "r")) {
            char text[256] = {};
            prompts.assign(text, std::fread(text, 1, sizeof text - 1, f));
            std::fclose(f);
        }
        std::size_t end = 0;
        for (int field = 0; field < c.fields && end != std::string::npos; ++field)
            end = prompts.find('|', field == 0 ? 0 : end + 1);
        if (c.fields < 3 && end != std::string::npos) prompts.resize(end + 1);
        EXPECT_EQ(prompts, c.expected);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
