// Song files through the running program: Save and Open as the user works them, the overwrite
// question, files the loader refuses, and saves that fail on the disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "song_file_fixtures.h"

namespace {

namespace fs = std::filesystem;
using seqfiles::padded_status;
using seqfiles::status_line;
using seqfiles::Steps;
using seqtest::Screen;
using vantor::testing::run_scenario;

// Loads the first file of the list (F, O, Enter).
Steps& open_first(Steps& s) { return s.key("F").key("O").key("Enter"); }

// F, S and the name typed over the current one.
Steps& save_as(Steps& s, const std::string& name, int oldLength) {
    s.key("F").key("S").erase(oldLength);
    return s.type(name).key("Enter");
}

int count_command(const vantor::testing::ScenarioResult& run, int command) {
    int n = 0;
    for (int c : seqtest::commands(seqtest::card_exchanges(run))) n += c == command;
    return n;
}

std::string read_host_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The "saved" message stays on the status line until the next key or two seconds.
TEST(SongFileScenario, NewSongSavesAsTwoRecords) {
    Steps s;
    s.key("F").key("S").key("Enter").screen();
    const auto run = run_scenario("sequencer", s.script());
    new_song();
    EXPECT_EQ(run.file("NEW.REC"), seqfiles::file_image(song));
    EXPECT_EQ(run.file("NEW.REC").size(), 256u);
    const Screen screen(run, 1);
    ASSERT_TRUE(screen.complete());
    EXPECT_EQ(status_line(screen), padded_status("File NEW.REC saved!"));
}

TEST(SongFileScenario, TypedNameIsUpperCaseWithoutBlanksAndNoExtensionIsAdded) {
    Steps s;
    save_as(s, "my song.rec", 7);
    save_as(s, "plain", 10);
    s.screen();
    const auto run = run_scenario("sequencer", s.script());
    EXPECT_EQ(run.file("MYSONG.REC").size(), 256u);
    EXPECT_EQ(run.file("PLAIN").size(), 256u);
    const Screen screen(run, 1);
    EXPECT_EQ(screen.ascii(11, 5, 20), "PLAIN               ");
}

TEST(SongFileScenario, LoadedSongSavesBackTheSameAndReachesTheCard) {
    const std::string original = seqfiles::file_image(seqfiles::sample_song(2000));
    const std::string trackBytes = std::to_string(song.streamLength[1]);
    Steps s;
    open_first(s).screen();
    save_as(s, "COPY.REC", 10);
    const auto run = run_scenario("sequencer", s.script(), {}, {{"TAKES.REC", original}});
    EXPECT_EQ(run.file("COPY.REC"), original);

    const Screen screen(run, 1);
    ASSERT_TRUE(screen.complete());
    EXPECT_EQ(screen.ascii(11, 5, 9), "TAKES.REC");
    EXPECT_EQ(screen.ascii(52, 7, 3), "132");
    EXPECT_EQ(screen.ascii(73, 7, 4), " 3/8");
    EXPECT_EQ(screen.ascii(8, 13, 5), "Piano");
    EXPECT_EQ(screen.ascii(8, 14, 9), "Bass line");
    EXPECT_EQ(screen.ascii(41, 14, 2), "10");  // channel 9 shown as 10
    EXPECT_EQ(screen.ascii(46, 16, 3), "-12");
    EXPECT_EQ(screen.ascii(34, 15, 2), "--");  // track 3 empty
    EXPECT_EQ(screen.ascii(72, 13, 5), " " + trackBytes);
    // The load resets the card and sends the loaded settings: tempo 132, thru off.
    EXPECT_EQ(count_command(run, 0xFF), 2);
    EXPECT_EQ(count_command(run, 0x88), 1);
}

TEST(SongFileScenario, OverwriteQuestion) {
    const std::string old = "an older file that must stay as it was";
    new_song();
    const std::string fresh = seqfiles::file_image(song);
    const struct {
        const char* answer;
        bool replaced;
    } cases[] = {{"N", false}, {"Esc", false}, {"Y", true}, {"Enter", true}};
    for (const auto& c : cases) {
        Steps s;
        save_as(s, "OLD.REC", 7).screen().key(c.answer).screen();
        const auto run = run_scenario("sequencer", s.script(), {}, {{"OLD.REC", old}});
        EXPECT_EQ(run.file("OLD.REC"), c.replaced ? fresh : old) << c.answer;
        EXPECT_EQ(status_line(Screen(run, 1)), padded_status("Overwrite existing file (Y/N)? "))
            << c.answer;
        // No error either way; a replaced file says so.
        EXPECT_EQ(status_line(Screen(run, 2)),
                  padded_status(c.replaced ? "File OLD.REC saved!" : ""))
            << c.answer;
        // The song's name is the typed one either way.
        EXPECT_EQ(Screen(run, 2).ascii(11, 5, 7), "OLD.REC") << c.answer;
    }
}

TEST(SongFileScenario, RefusedFilesLeaveTheSongAsItWas) {
    const std::string good = seqfiles::file_image(seqfiles::sample_song(900));
    auto with = [&](int offset, std::uint8_t value) {
        std::string f = good;
        f[static_cast<std::size_t>(offset)] = static_cast<char>(value);
        return f;
    };
    std::string length9000 = with(164, 9000 & 0xFF);
    length9000[165] = static_cast<char>(9000 >> 8);
    std::string huge(60000, '\0');
    huge.replace(0, good.size(), good);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"bendersOn 2", with(5, 2)},
        {"stream length 9000", length9000},
        {"cut short", good.substr(0, 177 + 500)},
        {"empty", ""},
        {"60 000 bytes", huge},
        // Settings and track fields the program cannot set: the card would divide by the
        // beat unit, or get a tempo or signature it cannot keep.
        {"beat unit 0", with(2, 0)},
        {"beat unit 3", with(2, 3)},
        {"beat unit 97", with(2, 97)},
        {"beat unit 200", with(2, 200)},
        {"tempo 0", with(0, 0)},
        {"tempo 255", with(0, 255)},
        {"beats 0", with(1, 0)},
        {"beats 255", with(1, 255)},
        {"track 1 on channel 17", with(133, 16)},
        {"track 2 transposed by 100", with(138, 100)},
        {"track 4 looping 2", with(151, 2)},
        {"track 1 with a measure too many", with(154, 50)},
    };
    for (const auto& c : cases) {
        // A.REC is loaded first, then B.REC (second in the list) fails, then the song is
        // saved as C.REC: it must still be A's song, under A's name.
        Steps s;
        open_first(s);
        s.key("F").key("O").key("Down").key("Enter").pause(500).screen().pause(2500);
        s.screen();
        save_as(s, "C.REC", 5);
        const auto run =
            run_scenario("sequencer", s.script(), {}, {{"A.REC", good}, {"B.REC", c.file}});
        EXPECT_EQ(status_line(Screen(run, 1)),
                  padded_status("Disk Read Error - Data Not Loaded..."))
            << c.what;
        EXPECT_EQ(Screen(run, 2).ascii(11, 5, 6), "A.REC ") << c.what;
        EXPECT_EQ(Screen(run, 2).ascii(8, 13, 5), "Piano") << c.what;
        EXPECT_EQ(run.file("C.REC"), good) << c.what;
        EXPECT_EQ(count_command(run, 0xFF), 2) << c.what;  // start and A's load; not B's
    }
}

namespace {

// A folder outside the run's own, so that it can be made unwritable before the program
// starts; removed (and made writable again) when the test ends.
struct OutsideFolder {
    fs::path path;
    bool immutable = false;
    OutsideFolder() {
        std::string pattern = (fs::temp_directory_path() / "seqfiles-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~OutsideFolder() {
        if (immutable) std::system(("chattr -i '" + path.string() + "' 2>/dev/null").c_str());
        fs::permissions(path, fs::perms::owner_all);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path / name, std::ios::binary) << content;
    }
    // True when writing into the folder is refused from now on.
    bool make_unwritable() {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
        if (probe_refused()) return true;
        // Permissions do not stop the superuser; an immutable folder does.
        immutable = std::system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
        return immutable && probe_refused();
    }
    bool probe_refused() const {
        const fs::path probe = path / "probe";
        std::ofstream out(probe);
        const bool refused = !out;
        out.close();
        std::error_code ec;
        fs::remove(probe, ec);
        return refused;
    }
};

// The file-size limit for the program's run: its writes beyond it come back short. The signal
// that would end the program at the limit is either ignored here (and stays ignored across
// exec) or left at its default, as a user's shell leaves it, for the program to deal with.
struct FileSizeLimit {
    rlimit before{};
    void (*handler)(int) = nullptr;
    FileSizeLimit(rlim_t bytes, bool ignoreSignal) {
        getrlimit(RLIMIT_FSIZE, &before);
        handler = signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, handler);
    }
};

}  // namespace

TEST(SongFileScenario, SaveIntoAnUnwritableFolderKeepsTheOldFile) {
    OutsideFolder folder;
    const std::string old = "the file to keep";
    folder.write("OLD.REC", old);
    if (!folder.make_unwritable()) GTEST_SKIP() << "no way to make a folder unwritable here";
    Steps s;
    s.key("F").key("P").erase(38).type("D:").key("Enter").key("Esc");
    save_as(s, "OLD.REC", 7).key("Y").screen().pause(2500);
    save_as(s, "NEW2.REC", 7).pause(100).screen();
    const auto run =
        run_scenario("sequencer", "drive D " + folder.path.string() + "\n" + s.script());
    EXPECT_EQ(status_line(Screen(run, 1)), padded_status("Disk Write Error - Data Not Saved..."));
    EXPECT_EQ(status_line(Screen(run, 2)), padded_status("Disk Write Error - Data Not Saved..."));
    EXPECT_EQ(read_host_file(folder.path / "OLD.REC"), old);
    EXPECT_FALSE(fs::exists(folder.path / "NEW2.REC"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator{}), 1);
}

TEST(SongFileScenario, SaveThatRunsOutOfSpaceKeepsTheOldFile) {
    // The big song comes from drive C (outside the run's folder, written before the limit);
    // saving it over OLD.REC runs into the limit half way.
    OutsideFolder folder;
    const std::string big = seqfiles::file_image(seqfiles::sample_song(STREAM_SIZE));
    ASSERT_GT(big.size(), 20000u);
    const std::string old = seqfiles::file_image([]() -> Song& {
        new_song();
        return song;
    }());
    folder.write("BIG.REC", big);
    folder.write("OLD.REC", old);
    for (const bool ignoredByCaller : {true, false}) {
        SCOPED_TRACE(ignoredByCaller ? "SIGXFSZ ignored by the caller" : "SIGXFSZ at its default");
        folder.write("OLD.REC", old);
        Steps s;
        open_first(s);
        save_as(s, "OLD.REC", 7).key("Y").screen().pause(2500);
        save_as(s, "OTHER.REC", 7).pause(100).screen();
        vantor::testing::ScenarioResult run;
        {
            const FileSizeLimit limit(20000, ignoredByCaller);
            run = run_scenario("sequencer", "drive C " + folder.path.string() + "\n" + s.script());
        }
        // Not ended by the signal in the middle of the save (status 153): the song stays.
        EXPECT_EQ(run.exitStatus, 3) << run.err;
        EXPECT_EQ(status_line(Screen(run, 1)),
                  padded_status("Disk Write Error - Data Not Saved..."));
        EXPECT_EQ(status_line(Screen(run, 2)),
                  padded_status("Disk Write Error - Data Not Saved..."));
        EXPECT_EQ(read_host_file(folder.path / "OLD.REC"), old);
        EXPECT_FALSE(fs::exists(folder.path / "OTHER.REC"));
        // Nothing but the two files: the half-written temporary file was removed.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator{}), 2);
    }
}
