// Opening song files as a user does: what a file brings replaces the song whole, and nothing
// the program plays, shows, saves or exports comes from bytes the file did not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "song_file_fixtures.h"

namespace {

using seqfiles::padded_status;
using seqfiles::status_line;
using seqfiles::Steps;
using seqtest::Screen;
using vantor::testing::run_scenario;

Steps& open_nth(Steps& s, int n) {
    s.key("F").key("O");
    for (int i = 1; i < n; ++i) s.key("Down");
    return s.key("Enter");
}

// Track t's stored stream in a song file.
std::string stream_of(const std::string& file, int t) {
    auto length = [&](int track) {
        const auto at = static_cast<std::size_t>(162 + 2 * track);
        return static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
    };
    std::size_t at = 177;
    for (int before = 1; before < t; ++before) at += static_cast<std::size_t>(length(before));
    return file.substr(at, static_cast<std::size_t>(length(t)));
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

}  // namespace

// A first song with four measures on track 1, then one whose track 1 is a note with no data
// end: the second track is cut after its note and closed, said once on the status line, and
// playback, the table, a save and the export hold that note and nothing of the first song.
TEST(Loading, AStreamWithoutItsDataEndIsCutAndNothingOfTheSongBeforeComesBack) {
    const std::string first = seqfiles::file_image(seqfiles::sample_song(2000));
    new_song();
    song.trackStream[1][0] = 0x00;
    song.trackStream[1][1] = 0x90;
    song.trackStream[1][2] = 0x40;
    song.trackStream[1][3] = 0x40;
    song.streamLength[1] = 4;
    song.hasData[1] = song.playOn[1] = 1;
    const std::string damaged = seqfiles::file_image(song);

    Steps s;
    open_nth(s, 1).pause(300);
    open_nth(s, 2).pause(200).screen().pause(2500).screen();
    const double played = s.at;
    s.key("P").pause(3000).screen();
    s.key("F").key("M").key("Enter").pause(300);
    s.key("F").key("S").key("End Backspace Backspace Backspace Backspace Backspace");
    s.type("SAVED.REC").key("Enter").pause(300);
    const auto run =
        run_scenario("sequencer", s.script(), {}, {{"A.REC", first}, {"B.REC", damaged}});

    const Screen cut(run, 1);
    ASSERT_TRUE(cut.complete());
    EXPECT_EQ(status_line(cut),
              padded_status("Track 1 was damaged: cut after its last whole event"));
    EXPECT_EQ(cut.ascii(65, 13, 12), "  --       6");
    EXPECT_EQ(cut.ascii(8, 13, 5), "     ");  // no name of the first song's track 1
    EXPECT_EQ(status_line(Screen(run, 2)),
              padded_status("PLAY MODE...Press SpaceBar to Start! "));  // gone with the next pass

    // Playback: the one note, and then the end by itself.
    std::vector<std::vector<int>> noteOns;
    for (const auto& m : seqtest::midi_messages(run))
        if (m.ms > played && (m.bytes[0] & 0xF0) == 0x90 && m.bytes.size() == 3 && m.bytes[2] > 0)
            noteOns.push_back(m.bytes);
    EXPECT_EQ(noteOns, (std::vector<std::vector<int>>{{0x90, 0x40, 0x40}}));
    EXPECT_EQ(status_line(Screen(run, 3)), padded_status("PLAY MODE...Press SpaceBar to Start! "));

    const std::string midi = run.file("MIDIFILE.MID");
    ASSERT_GE(midi.size(), 53u);
    EXPECT_EQ(midi.substr(41, 16), bytes({'M', 'T', 'r', 'k', 0, 0, 0, 8, 0x00, 0x90, 0x40, 0x40,
                                          0x00, 0xFF, 0x2F, 0x00}));
    EXPECT_EQ(stream_of(run.file("SAVED.REC"), 1), bytes({0x00, 0x90, 0x40, 0x40, 0x00, 0xFC}));
}

// After a take kept in the record buffer, a song saved with its record flag set is opened:
// REC is the empty stream the file stands for, and a copy of it gives exactly that.
TEST(Loading, ACopyOfRecAfterALoadCopiesTheEmptyStreamItShows) {
    Song& withRec = seqfiles::sample_song(600);
    withRec.hasData[0] = 1;
    const std::string file = seqfiles::file_image(withRec);
    const std::string take =
        "at 100 key R\nat 200 key Space\nat 4000 midi 90 3C 40\nat 4500 midi 80 3C 00\n"
        "at 4600 midi 90 3E 40\nat 4700 midi 80 3E 00\nat 7000 key Space\nat 12000 key Esc\n";
    Steps s;
    s.at = 12500;
    open_nth(s, 1).pause(300);
    s.key("T").key("C").key("0").key("3").key("Y").key("Esc").screen();
    s.key("F").key("S").key("End Backspace Backspace Backspace Backspace Backspace");
    s.type("SAVED.REC").key("Enter").pause(300);
    const auto run = run_scenario("sequencer", take + s.script(), {}, {{"A.REC", file}});
    const Screen copied(run, 1);
    ASSERT_TRUE(copied.complete());
    EXPECT_EQ(copied.ascii(8, 15, 14), "Recorder Track");
    EXPECT_EQ(copied.ascii(65, 15, 12), "  --      --");
    const std::string saved = run.file("SAVED.REC");
    ASSERT_GE(saved.size(), 256u);
    // track 3: no measures, the empty stream
    EXPECT_EQ(saved.substr(158, 2), bytes({0, 0}));
    EXPECT_EQ(stream_of(saved, 3), bytes({0x00, 0xFC}));
}

// DOS cuts a long name to 8.3 without a word: the screen and the messages show the name the
// file got.
TEST(Loading, TheNameShownIsTheNameDosStored) {
    Steps s;
    s.key("F").key("S").erase(7).type("ABCDEFGHIJKL").key("Enter").pause(100).screen();
    s.key("F").key("M").erase(12).type("LONGMIDINAME").key("Enter").pause(100).screen();
    const auto run = run_scenario("sequencer", s.script());
    const Screen saved(run, 1);
    ASSERT_TRUE(saved.complete());
    EXPECT_EQ(saved.ascii(11, 5, 20), "ABCDEFGH            ");
    EXPECT_EQ(status_line(saved), padded_status("File ABCDEFGH saved!"));
    EXPECT_EQ(run.file("ABCDEFGH").size(), 256u);
    EXPECT_EQ(status_line(Screen(run, 2)), padded_status("Standard MIDI File LONGMIDI saved!"));
    EXPECT_FALSE(run.file("LONGMIDI").empty());
}
