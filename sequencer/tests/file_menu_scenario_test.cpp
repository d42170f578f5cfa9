// The File menu as a user works it: New, Open from the song-file list, Path, the DOS shell,
// MIDI file, F2 and F3, and the menu's own keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_shell.h"
#include "smf_image.h"
#include "song_file_fixtures.h"

namespace {

using seqfiles::Steps;
using seqtest::Screen;
using vantor::testing::run_scenario;

void expect_text(const Screen& s, int column, int row, const std::string& text) {
    EXPECT_EQ(s.ascii(column, row, static_cast<int>(text.size())), text)
        << "column " << column << " row " << row;
}

int resets(const vantor::testing::ScenarioResult& run) {
    int n = 0;
    for (int c : seqtest::commands(seqtest::card_exchanges(run))) n += c == 0xFF;
    return n;
}

std::string song_with_tempo(int tempo) {
    new_song();
    song.tempo = static_cast<std::uint8_t>(tempo);
    return seqfiles::file_image(song);
}

// A variable of the test's own environment, which the program's run inherits, removed for
// the test and put back after it.
struct HostVariableUnset {
    std::string name, value;
    bool wasSet = false;
    explicit HostVariableUnset(const char* variable) : name(variable) {
        if (const char* v = std::getenv(variable)) {
            value = v;
            wasSet = true;
        }
        unsetenv(variable);
    }
    ~HostVariableUnset() {
        if (wasSet) setenv(name.c_str(), value.c_str(), 1);
    }
};

}  // namespace

TEST(FileMenu, BoxAndItems) {
    Steps s;
    s.key("F").screen();
    const Screen m(run_scenario("sequencer", s.script()), 1);
    ASSERT_TRUE(m.complete());
    const char* items[] = {"New", "Open", "Save", "Path", "DOS shell", "MIDI file", "Quit"};
    for (int i = 0; i < 7; ++i) {
        expect_text(m, 6, 3 + i, items[i]);
        EXPECT_EQ(m.attr(6, 3 + i), 0x74) << items[i];
        EXPECT_EQ(m.attr(7, 3 + i), 0x70) << items[i];
    }
    EXPECT_EQ(m.text(4, 2, 1), U"┌");
    EXPECT_EQ(m.text(16, 10, 1), U"┘");
}

TEST(FileMenu, NewWithItsTwoQuestions) {
    const std::string sample = seqfiles::file_image(seqfiles::sample_song());
    Steps s;
    s.key("F").key("O").key("Enter");
    s.key("F").key("N").screen().key("N").screen();           // first question: no
    s.key("F").key("N").key("Y").screen().key("N").screen();  // second: no
    s.key("F").key("N").key("Y").key("Y").screen();           // both yes
    const auto run = run_scenario("sequencer", s.script(), {}, {{"SAMPLE.REC", sample}});
    const Screen first(run, 1);
    ASSERT_TRUE(first.complete());
    EXPECT_EQ(first.text(6, 4, 1), U"┌");
    EXPECT_EQ(first.attr(6, 4), 0x7F);
    expect_text(first, 8, 5, "NEW -- INITIALIZE RECORDER?  (Y/N) ");
    EXPECT_EQ(first.attr(38, 5), 0x74);
    EXPECT_EQ(first.attr(40, 5), 0x74);
    EXPECT_EQ(first.attr(39, 5), 0x70);
    // Either no closes the File menu and keeps the song.
    for (int n : {2, 4}) {
        const Screen kept(run, n);
        expect_text(kept, 8, 13, "Piano");
        expect_text(kept, 11, 5, "SAMPLE.REC");
        EXPECT_EQ(kept.text(6, 3, 3), U"═══");
    }
    const Screen second(run, 3);
    expect_text(second, 8, 5, "NEW -- INITIALIZE RECORDER?  (Y/N) YES");
    expect_text(second, 8, 6, "Are you sure (Y/N)? ");
    EXPECT_EQ(second.attr(22, 6), 0x74);
    EXPECT_EQ(second.attr(24, 6), 0x74);

    const Screen fresh(run, 5);
    expect_text(fresh, 8, 13, std::string(20, ' '));
    expect_text(fresh, 11, 5, "NEW.REC   ");
    expect_text(fresh, 52, 7, "100");
    expect_text(fresh, 72, 16, "   --");
    EXPECT_EQ(resets(run), 3);  // start, the load, New
}

TEST(FileMenu, OpenFromAListOf45Files) {
    std::map<std::string, std::string> files;
    for (int n = 1; n <= 45; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "S%02d.REC", n);
        files[name] = song_with_tempo(100 + n);
    }
    files["OTHER.MID"] = "not a song file";
    Steps s;
    s.key("F")
        .key("O")
        .screen()
        .key("End")
        .screen()
        .key("Home")
        .key("Down Down")
        .key("Right")
        .screen();
    s.key("PgDn").screen().key("Left").screen().key("Up").screen().key("PgUp").screen();
    s.key("Right").key("PgDn").key("Enter").screen();
    const auto run = run_scenario("sequencer", s.script(), {}, files);
    const Screen list(run, 1);
    ASSERT_TRUE(list.complete());
    EXPECT_EQ(list.text(1, 5, 1), U"┌");
    EXPECT_EQ(list.text(80, 16, 1), U"┘");
    expect_text(list, 3, 6, "VANTOR Sequencer Files");
    expect_text(list, 31, 6, "PATH = C:");
    for (int n = 1; n <= 40; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "S%02d.REC", n);
        expect_text(list, 5 + 14 * ((n - 1) / 8), 8 + (n - 1) % 8, name);
    }
    EXPECT_EQ(list.rows[0].find(U"S41"), std::u32string::npos);
    for (int row = 5; row <= 16; ++row)
        EXPECT_EQ(list.ascii(1, row, 80).find("S41"), std::string::npos) << row;
    EXPECT_NE(list.ascii(52, 7, 28).find(" bytes free. "), std::string::npos);
    EXPECT_EQ(list.attr(52, 7), 0x07);
    // The bar: 14 cells in reversed colours, on the first name at first.
    for (int c = 4; c <= 17; ++c) EXPECT_EQ(list.attr(c, 8), 0x07) << c;
    EXPECT_EQ(list.attr(18, 8), 0x70);
    EXPECT_EQ(list.attr(5, 9), 0x70);

    const Screen last(run, 2);  // End: the fortieth
    EXPECT_EQ(last.attr(60, 15), 0x07);
    EXPECT_EQ(last.attr(73, 15), 0x07);
    EXPECT_EQ(last.attr(4, 8), 0x70);
    EXPECT_EQ(Screen(run, 3).attr(18, 10), 0x07);  // Home, Down twice, Right: the eleventh
    EXPECT_EQ(Screen(run, 4).attr(18, 15), 0x07);  // PgDn: bottom of that column, the sixteenth

    EXPECT_EQ(Screen(run, 5).attr(4, 15), 0x07);  // Left: the eighth
    EXPECT_EQ(Screen(run, 5).attr(18, 15), 0x70);
    EXPECT_EQ(Screen(run, 6).attr(4, 14), 0x07);  // Up: the seventh
    EXPECT_EQ(Screen(run, 7).attr(4, 8), 0x07);   // PgUp: top of the column
    EXPECT_EQ(Screen(run, 7).attr(4, 14), 0x70);

    const Screen loaded(run, 8);  // Right and PgDn: the sixteenth again, loaded
    expect_text(loaded, 11, 5, "S16.REC");
    expect_text(loaded, 52, 7, "116");
    expect_text(loaded, 3, 10, "TRACKS");  // the list is gone with the menu
}

TEST(FileMenu, EmptyListAndAnEmptyCellChooseNothing) {
    Steps s;
    s.key("F").key("O").screen().key("Enter").screen();
    s.key("F").key("O").key("Enter");  // nothing either way
    const auto empty = run_scenario("sequencer", s.script());
    const Screen list(empty, 1);
    ASSERT_TRUE(list.complete());
    expect_text(list, 52, 7, "                ");  // no free-space line without names
    EXPECT_EQ(resets(empty), 1);

    Steps t;
    t.key("F").key("O").key("Right").key("Enter").screen();  // 3 names: Right has nowhere to go
    t.key("F").key("O").key("PgDn").key("Enter").screen();   // PgDn: the last name
    const auto three = run_scenario("sequencer", t.script(), {},
                                    {{"A.REC", song_with_tempo(120)},
                                     {"B.REC", song_with_tempo(130)},
                                     {"C.REC", song_with_tempo(140)}});
    expect_text(Screen(three, 1), 52, 7, "120");
    expect_text(Screen(three, 2), 52, 7, "140");
}

TEST(FileMenu, PathRules) {
    const std::string tune = song_with_tempo(150);
    Steps s;
    s.key("F").key("P").screen().erase(38).type("a").key("Enter").key("O").screen().key("Esc");
    s.key("F").key("P").erase(38).type("c:\\songs").key("Enter").key("O").screen().key("Enter");
    s.key("F").key("P").erase(38).key("Enter").key("O").screen().key("Esc");
    s.key("F").key("P").erase(38).type("Q:").key("Enter").key("O").screen().key("Esc");
    s.key("F").key("P").erase(38).type("9").key("Esc").key("O").screen().key(
        "Esc");  // Esc keeps Q:
    s.key("F").key("P").erase(38).type("9").key("Enter").key("O").screen().key(
        "Esc");  // taken as it is
    const auto run =
        run_scenario("sequencer", "drive A floppy\n" + s.script(), {},
                     {{"floppy/A1.REC", tune}, {"SONGS/TUNE.REC", tune}, {"C1.REC", tune}});
    const Screen box(run, 1);
    ASSERT_TRUE(box.complete());
    EXPECT_EQ(box.text(17, 4, 1), U"┌");
    EXPECT_EQ(box.text(76, 9, 1), U"┘");
    expect_text(box, 19, 6, "Enter New Path?  C:");
    expect_text(box, 19, 7, "e.g.  C:\\SONGS\\");

    const Screen driveA(run, 2);
    expect_text(driveA, 31, 6, "PATH = A:   ");
    expect_text(driveA, 5, 8, "A1.REC");
    EXPECT_NE(driveA.ascii(52, 7, 28).find(" bytes free. "), std::string::npos);

    const Screen songs(run, 3);
    expect_text(songs, 31, 6, "PATH = C:\\SONGS\\ ");
    expect_text(songs, 5, 8, "TUNE.REC");

    const Screen reset(run, 4);
    expect_text(reset, 31, 6, "PATH = C:  ");
    expect_text(reset, 5, 8, "C1.REC");

    const Screen unmapped(run, 5);
    expect_text(unmapped, 31, 6, "PATH = Q:  ");
    expect_text(unmapped, 5, 8, "      ");
    expect_text(Screen(run, 6), 31, 6, "PATH = Q:  ");
    expect_text(Screen(run, 7), 31, 6, "PATH = 9  ");

    // The song picked from C:\SONGS\ was loaded from there.
    EXPECT_EQ(resets(run), 2);
}

TEST(FileMenu, FreeSpaceOfAnUnusableSongDrive) {
    // A path naming a folder on another drive keeps the song drive; a drive-only entry for an
    // unmapped letter makes it unusable, which the list says once it has names to show.
    Steps s;
    s.key("F").key("P").erase(38).type("Q").key("Enter");
    s.key("P").erase(38).type("A:\\").key("Enter").key("O").screen();
    const auto run = run_scenario("sequencer", "drive A floppy\n" + s.script(), {},
                                  {{"floppy/A1.REC", song_with_tempo(99)}});
    const Screen list(run, 1);
    ASSERT_TRUE(list.complete());
    expect_text(list, 31, 6, "PATH = A:\\ ");
    expect_text(list, 5, 8, "A1.REC");
    expect_text(list, 52, 7, " Invalid Drive. ");
}

TEST(FileMenu, DosShellErrors) {
    // Neither COMSPEC nor SHELL: nothing to fall back on.
    const HostVariableUnset noComspec("COMSPEC");
    const HostVariableUnset noShell("SHELL");
    const struct {
        const char* machine;
        const char* text;
    } cases[] = {
        {"", "Could not load COMMAND.COM  Unknown DOS error"},
        {"env COMSPEC C:\\DOS\\COMMAND.COM\n", "Could not load COMMAND.COM  "},
    };
    for (const auto& c : cases) {
        Steps s;
        s.key("F").key("D").screen().key("Space").screen();
        const auto run = run_scenario("sequencer", c.machine + s.script());
        const Screen shell(run, 1);
        ASSERT_TRUE(shell.complete()) << c.machine;
        expect_text(shell, 1, 1, c.text);
        expect_text(shell, 1, 2, "Press any key...");
        EXPECT_EQ(shell.attr(1, 1), 0x07);
        EXPECT_EQ(shell.attr(80, 25), 0x07);
        const Screen back(run, 2);
        expect_text(back, 3, 10, "TRACKS");
        EXPECT_EQ(back.text(6, 3, 3), U"═══");  // the File menu closed
        EXPECT_EQ(back.attr(40, 10), 0x1E);
    }
    // A missing interpreter gives the search's own text.
    Steps s;
    s.key("F").key("D").screen();
    const auto run = run_scenario("sequencer", "env COMSPEC C:\\DOS\\COMMAND.COM\n" + s.script());
    const std::string line = Screen(run, 1).ascii(1, 1, 80);
    EXPECT_TRUE(line.find("File not found") != std::string::npos ||
                line.find("Path not found") != std::string::npos)
        << line;
}

TEST(FileMenu, DosShellRunsTheInterpreterWithItsPrompt) {
    // A stand-in interpreter of the host that writes down the prompts it was given (PROMPT,
    // then PS1) and ends as EXIT would: once as a POSIX shell of the host, which reads PS1,
    // once under a DOS name on a drive, as COMMAND.COM would be, which reads PROMPT.
    std::string pattern = (std::filesystem::temp_directory_path() / "seqshell-XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());
    const std::filesystem::path seen = folder / "prompt.txt";
    for (const char* name : {"shell.sh", "SHELL.BAT"}) {
        const std::filesystem::path shell = folder / name;
        std::FILE* f = std::fopen(shell.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#!/bin/sh\nprintf '%%s|%%s' \"$PROMPT\" \"$PS1\" > '%s'\n", seen.c_str());
        std::fclose(f);
        std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
    }
    // (The stand-in's own sh gives itself a PS1 when none came, so the DOS case checks PROMPT.)
    const struct {
        std::string machine;
        const char* prompts;
    } cases[] = {
        {"env COMSPEC " + (folder / "shell.sh").string() + "\n",
         "|Type exit to return to VANTOR Sequencer...\n\n$ "},
        {"drive D " + folder.string() + "\nenv COMSPEC D:\\SHELL.BAT\n",
         "Type EXIT to return to VANTOR Sequencer...$_$_$n$g|"},
    };
    auto upToPs1 = [](const std::string& both, const std::string& expected) {
        return expected.back() == '|' ? both.substr(0, both.find('|') + 1) : both;
    };
    for (const auto& c : cases) {
        std::filesystem::remove(seen);
        Steps s;
        s.key("F").key("D").pause(500).screen();
        const auto run = run_scenario("sequencer", c.machine + s.script());
        std::string prompts;
        if (std::FILE* f = std::fopen(seen.c_str(), "r")) {
            char text[256] = {};
            const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
            prompts.assign(text, n);
            std::fclose(f);
        }
        EXPECT_EQ(upToPs1(prompts, c.prompts), c.prompts) << c.machine;
        const Screen back(run, 1);
        ASSERT_TRUE(back.complete());
        expect_text(back, 3, 10, "TRACKS");  // no error text: the screen is back at once
        EXPECT_EQ(back.text(6, 3, 3), U"═══");
    }
    std::filesystem::remove_all(folder);
}

TEST(FileMenu, MidiFileOfTheNewSong) {
    Steps s;
    s.key("F").key("M").screen().key("Enter");
    s.key("F").key("M").erase(12).type("out.mid").key("Enter").key("N");
    const auto run = run_scenario("sequencer", s.script(), {}, {{"OUT.MID", "keep me"}});
    const Screen prompt(run, 1);
    ASSERT_TRUE(prompt.complete());
    expect_text(prompt, 19, 5, "Enter New Filename?  MIDIFILE.MID");
    expect_text(prompt, 19, 6, "e.g.  SONG1.MID");
    new_song();
    std::uint8_t buffer[FILE_BUFFER_SIZE];
    const int total = build_smf_image(song, buffer, FILE_BUFFER_SIZE);
    ASSERT_EQ(total, 41);
    std::string expected(reinterpret_cast<const char*>(buffer), 128);
    EXPECT_EQ(run.file("MIDIFILE.MID"), expected);
    EXPECT_EQ(run.file("OUT.MID"), "keep me");
}

TEST(FileMenu, F2SavesAndF3Opens) {
    Steps s;
    s.key("F2").screen().key("Enter").screen().key("F3").screen().key("Esc").screen();
    const auto run = run_scenario("sequencer", s.script(), {}, {{"X.REC", song_with_tempo(90)}});
    const Screen save(run, 1);
    ASSERT_TRUE(save.complete());
    expect_text(save, 6, 3, "New");  // the menu is open behind the name box
    expect_text(save, 19, 5, "Enter New Filename?  NEW.REC");
    EXPECT_EQ(run.file("NEW.REC").size(), 256u);
    EXPECT_EQ(Screen(run, 2).text(6, 3, 3), U"═══");  // closed after the save
    const Screen open(run, 3);
    expect_text(open, 3, 6, "VANTOR Sequencer Files");
    expect_text(open, 5, 8, "NEW.REC");
    expect_text(open, 5, 9, "X.REC");
    expect_text(Screen(run, 4), 3, 10, "TRACKS");
}

TEST(FileMenu, KeysAndTheCursorKept) {
    Steps s;
    s.key("F").key("Down Down").key("Esc").key("F").key("Enter").screen().key("Esc");  // Save's box
    s.key("F").key("P").key("Esc").key("X").key("F").key("Enter").screen().key(
        "Esc");                                                     // Path again
    s.key("X").key("F").key("End").key("Enter").screen().key("N");  // Quit asked, N: still running
    s.key("F").key("Left").screen().key("Esc").key("F").key("Right").screen().key("Esc");
    s.key("F").key("Q").key("Y");
    const auto run = run_scenario("sequencer", s.script());
    expect_text(Screen(run, 1), 19, 5, "Enter New Filename?  ");
    expect_text(Screen(run, 2), 19, 6, "Enter New Path?  ");
    expect_text(Screen(run, 3), 8, 10, "Quit this program?  (Y/N)");
    expect_text(Screen(run, 4), 59, 3, "Metronome");  // Left: Options
    EXPECT_EQ(Screen(run, 4).text(6, 3, 3), U"═══");
    expect_text(Screen(run, 5), 32, 3, "Copy");  // Right: Tracks
    EXPECT_EQ(run.exitStatus, 0);                // Quit, Y: the program ended by itself
}
