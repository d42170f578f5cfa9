// The settings of a real run: every value either means something or is refused in one line
// that names the variable; words are taken in any case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "boot/machine_settings.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// One row of the settings table: the variables that are set, whether they must be accepted, and
// the outcome expected. Rows are filled in member order and the later members have defaults, so a
// row lists values only as far as the last one it needs. A refused row therefore spells out
// monochrome, pic and cable merely to reach its error text.
struct Case {
    std::map<std::string, std::string> env;
    bool accepted;
    bool monochrome = false;
    PicLayout pic = PicLayout::dual;
    bool cable = false;
    // An accepted row leaves this empty, and it is compared too, so accepted settings must also
    // produce no message.
    std::string error = "";
};

TEST(MachineSettings, EachValueMeansSomethingOrIsOneLineNamingIt) {
    const Case cases[] = {
        {{}, true},
        {{{"VANTOR_VIDEO", "mono"}}, true, true},
        {{{"VANTOR_VIDEO", "MONO"}}, true, true},
        {{{"VANTOR_VIDEO", "Colour"}}, true, false},
        {{{"VANTOR_VIDEO", "color"}}, true, false},
        {{{"VANTOR_VIDEO", ""}}, true},  // set but empty: the default
        {{{"VANTOR_VIDEO", "xyz"}},
         false,
         false,
         PicLayout::dual,
         false,
         "VANTOR_VIDEO must be colour or mono, not \"xyz\""},
        {{{"VANTOR_PIC", "single"}}, true, false, PicLayout::single},
        {{{"VANTOR_PIC", "Single"}}, true, false, PicLayout::single},
        {{{"VANTOR_PIC", "dual"}}, true, false, PicLayout::dual},
        {{{"VANTOR_PIC", "xyz"}},
         false,
         false,
         PicLayout::dual,
         false,
         "VANTOR_PIC must be dual or single, not \"xyz\""},
        {{{"VANTOR_CABLE", "1"}}, true, false, PicLayout::dual, true},
        {{{"VANTOR_CABLE", "yes"}}, true, false, PicLayout::dual, true},
        {{{"VANTOR_CABLE", "ON"}}, true, false, PicLayout::dual, true},
        {{{"VANTOR_CABLE", "0"}}, true, false, PicLayout::dual, false},
        {{{"VANTOR_CABLE", "No"}}, true, false, PicLayout::dual, false},
        {{{"VANTOR_CABLE", "maybe"}},
         false,
         false,
         PicLayout::dual,
         false,
         "VANTOR_CABLE must be 1 (a loop cable) or 0 (none), not \"maybe\""},
        {{{"VANTOR_SYNCBOX", "perhaps"}},
         false,
         false,
         PicLayout::dual,
         false,
         "VANTOR_SYNCBOX must be 1 (the sync box on the card's jacks) or 0, not \"perhaps\""},
        {{{"VANTOR_VIDEO", "mono"}, {"VANTOR_PIC", "single"}, {"VANTOR_CABLE", "true"}},
         true,
         true,
         PicLayout::single,
         true},
        // The loop cable takes MIDI IN alone: nothing else may be put there beside it.
        {{{"VANTOR_CABLE", "1"}, {"VANTOR_SYNCBOX", "1"}},
         false,
         false,
         PicLayout::dual,
         false,
         "VANTOR_CABLE and VANTOR_SYNCBOX cannot both be set: the loop cable and the sync box "
         "would both be at the card's MIDI IN"},
        {{{"VANTOR_CABLE", "1"}, {"VANTOR_MIDI_IN", "USB Keyboard"}},
         false,
         false,
         PicLayout::dual,
         false,
         "VANTOR_MIDI_IN cannot be used with VANTOR_CABLE: the loop cable takes the card's MIDI "
         "IN"},
        {{{"VANTOR_CABLE", "0"}, {"VANTOR_SYNCBOX", "1"}, {"VANTOR_MIDI_IN", "USB Keyboard"}},
         true},
        {{{"VANTOR_CABLE", "1"}, {"VANTOR_SYNCBOX", "0"}, {"VANTOR_MIDI_IN", ""}},
         true,
         false,
         PicLayout::dual,
         true},
    };
    // The rows carry no names, so the printed variables identify the failing one.
    for (const Case& c : cases) {
        // Stands in for getenv: an unset variable gives nullptr, one set to nothing gives "". The
        // row with an empty VANTOR_VIDEO depends on that difference. The pointer refers to text
        // inside the row, which outlives the call.
        const auto lookup = [&c](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        // Made anew for each row, so that a value or message from an earlier row cannot satisfy a
        // later one.
        MachineConfig config;
        std::string error;
        const std::string what = testing::PrintToString(c.env);
        // A wrong verdict ends the whole test here, because the comparisons below only make sense
        // once acceptance is as expected.
        ASSERT_EQ(read_machine_settings(lookup, config, error), c.accepted) << what;
        EXPECT_EQ(error, c.error) << what;
        // The settings of a refused row are not compared; what the configuration holds after a
        // refusal is left open by this test.
        if (!c.accepted) continue;
        EXPECT_EQ(config.monochrome, c.monochrome) << what;
        EXPECT_EQ(config.pic, c.pic) << what;
        EXPECT_EQ(config.cable, c.cable) << what;
    }
}

// Gives each test its own temporary folder, holding a subfolder (songs) and two files (song.rec,
// script.txt), so that real paths of both kinds are at hand.
class SettingsFolder : public ::testing::Test {
protected:
    SettingsFolder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer ending in
        // them; root keeps a copy of the resulting path.
        std::string pattern = (fs::temp_directory_path() / "vantor-settings-XXXXXX").string();
        root = mkdtemp(pattern.data());
        fs::create_directory(root / "songs");
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // test looks at it.
        std::ofstream(root / "song.rec") << "x";
        std::ofstream(root / "script.txt") << "keys \"a\"\n";
    }
    ~SettingsFolder() override { fs::remove_all(root); }

    // Runs the drive check on a made-up environment in the form of environ: writable "NAME=value"
    // strings ended by a null pointer. The entries are copied first because the array needs char*,
    // and texts does not grow afterwards, so the pointers stay good during the call.
    bool drives(const std::vector<std::string>& entries, std::string& error) {
        std::vector<std::string> texts = entries;
        std::vector<char*> environment;
        for (auto& text : texts) environment.push_back(text.data());
        environment.push_back(nullptr);
        return check_drive_settings(environment.data(), error);
    }

    fs::path root;
};

TEST_F(SettingsFolder, ADriveMustBeALetterWithAFolderBehindIt) {
    std::string error;
    // HOME and VANTOR_MIDI are not drive settings and must not disturb the check.
    EXPECT_TRUE(drives(
        {"HOME=/root", "VANTOR_DRIVE_D=" + (root / "songs").string(), "VANTOR_MIDI=none"}, error))
        << error;
    struct Bad {
        std::string entry;
        std::string error;
    };
    // Nothing creates this path, so the lookup fails with "No such file or directory"; song.rec
    // exists but is a file, which has a message of its own.
    const std::string missing = (root / "gone").string();
    const std::string file = (root / "song.rec").string();
    const Bad bad[] = {
        {"VANTOR_DRIVE_D=" + missing,
         "VANTOR_DRIVE_D: \"" + missing + "\" is not there (No such file or directory)"},
        {"VANTOR_DRIVE_E=" + file, "VANTOR_DRIVE_E: \"" + file + "\" is not a folder"},
        {"VANTOR_DRIVE_F=", "VANTOR_DRIVE_F names no folder"},
        {"VANTOR_DRIVE_f=/tmp",
         "VANTOR_DRIVE_f: a drive is a letter A to Z in upper case (VANTOR_DRIVE_D=FOLDER)"},
        {"VANTOR_DRIVE_DD=/tmp",
         "VANTOR_DRIVE_DD: a drive is a letter A to Z in upper case (VANTOR_DRIVE_D=FOLDER)"},
    };
    // Each bad entry follows a good VANTOR_DRIVE_A, so the check has to carry on past a valid
    // drive to find it.
    for (const Bad& b : bad) {
        // Cleared so that the message compared below comes from this entry and not from the one
        // before.
        error.clear();
        EXPECT_FALSE(drives({"VANTOR_DRIVE_A=" + root.string(), b.entry}, error)) << b.entry;
        EXPECT_EQ(error, b.error);
    }
}

TEST(MachineSettings, AVantorNameNothingReadsIsSaidWithTheSettingItWasMostLikelyMeantFor) {
    const struct {
        std::string entry;
        std::string warning;  // empty: none
    } cases[] = {
        {"VANTOR_CABEL=1",
         "VANTOR_CABEL is no setting of the suite and does nothing (VANTOR_CABLE?)"},
        {"VANTOR_midi=jack",
         "VANTOR_midi is no setting of the suite and does nothing (VANTOR_MIDI?)"},
        {"VANTOR_MIDIOUT=fluid",
         "VANTOR_MIDIOUT is no setting of the suite and does nothing (VANTOR_MIDI_OUT?)"},
        {"VANTOR_COLOURS=mono", "VANTOR_COLOURS is no setting of the suite and does nothing"},
        {"VANTOR_MIDI_OUT=fluid", ""},
        {"VANTOR_SYNCBOX_FILE=box.txt", ""},
        {"VANTOR_JOBS=4", ""},
        {"VANTOR_DRIVE_D=/tmp", ""},  // drives are checked on their own
        {"VANTOR=1", ""},
        {"MY_VANTOR_CABEL=1", ""},
    };
    for (const auto& c : cases) {
        // A writable copy, since the environment array holds char* and the table is const.
        std::string entry = c.entry;
        char* environment[] = {entry.data(), nullptr};
        // The environment has a single entry, so one warning at most is expected: VANTOR_CABEL=1
        // must give one that suggests VANTOR_CABLE, while MY_VANTOR_CABEL=1 must give none, as the
        // name does not begin with VANTOR_.
        const std::vector<std::string> warnings = unknown_setting_warnings(environment);
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty())
                << c.entry << ": " << (warnings.empty() ? "" : warnings[0]);
        } else {
            // Has to stop the test on a mismatch, because the next line reads the first element.
            ASSERT_EQ(warnings.size(), 1u) << c.entry;
            EXPECT_EQ(warnings[0], c.warning);
        }
    }
}

TEST_F(SettingsFolder, AScriptMustBeAFile) {
    std::string error;
    EXPECT_TRUE(check_script_setting((root / "script.txt").c_str(), error)) << error;
    // A folder can exist and still be no script, so it gets a different message from the missing
    // file tried next.
    EXPECT_FALSE(check_script_setting(root.c_str(), error));
    EXPECT_EQ(error, "the script \"" + root.string() + "\" is a folder, not a script file");
    EXPECT_FALSE(check_script_setting((root / "none.txt").c_str(), error));
    EXPECT_EQ(error, "cannot read the script \"" + (root / "none.txt").string() +
                         "\": No such file or directory");
}

}  // namespace
}  // namespace vantor
