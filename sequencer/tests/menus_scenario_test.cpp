// The Tracks, Options and Midi menus and track naming as a user works them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "song_file_fixtures.h"

namespace {

using seqfiles::Steps;
using seqtest::Screen;
using vantor::testing::run_scenario;
using Bytes = std::vector<int>;

void expect_text(const Screen& s, int column, int row, const std::string& text) {
    EXPECT_EQ(s.ascii(column, row, static_cast<int>(text.size())), text)
        << "column " << column << " row " << row;
}

int bells(const vantor::testing::ScenarioResult& run) {
    return static_cast<int>(std::count(run.err.begin(), run.err.end(), '\a'));
}

// Commands after the start-up settings, each followed by the data bytes put after it.
std::vector<Bytes> commands_after_start(const vantor::testing::ScenarioResult& run, double from) {
    std::vector<Bytes> out;
    for (const auto& l : seqtest::card_exchanges(run)) {
        if (l.ms < from) continue;
        if (l.what == "cmd")
            out.push_back({l.value});
        else if (l.what == "put" && !out.empty())
            out.back().push_back(l.value);
    }
    return out;
}

// Loads the sample song from SAMPLE.REC (first in the list).
Steps& load_sample(Steps& s) { return s.key("F").key("O").key("Enter"); }

// The defaults: tempo 100, 24 clocks a quarter-note beat, 4 beats, benders on.
const std::vector<Bytes> FULL_SETTINGS = {{0xFF},    {0xE0, 100}, {0xE4, 24},
                                          {0xE6, 4}, {0x87},      {0x30}};

}  // namespace

TEST(TracksMenu, BoxItemsAndHighlights) {
    Steps s;
    s.key("T").screen();
    const Screen m(run_scenario("sequencer", s.script()), 1);
    ASSERT_TRUE(m.complete());
    expect_text(m, 32, 3, "Copy");
    expect_text(m, 32, 4, "Delete");
    expect_text(m, 32, 5, "Zap");
    expect_text(m, 32, 6, "View: (1 - 4)");
    EXPECT_EQ(m.text(30, 2, 1), U"┌");
    EXPECT_EQ(m.text(46, 7, 1), U"┘");
    EXPECT_EQ(m.attr(32, 3), 0x74);  // first letter: red on grey
    EXPECT_EQ(m.attr(33, 3), 0x70);
    for (int c = 39; c <= 43; ++c) EXPECT_EQ(m.attr(c, 6), 0x74) << c;
    EXPECT_EQ(m.attr(38, 6), 0x70);
}

TEST(TracksMenu, NamingATrack) {
    Steps s;
    s.key("Enter").screen().type("Lead Synth").key("Enter").screen();
    s.key("Enter").erase(20).type("Other").key("Esc").screen();  // Esc keeps the old name
    s.key("Down").key("Enter").type("12345678901234567890XYZ").key("Enter").screen();  // 20 at most
    s.key("Enter").erase(20).key("Enter").screen();  // empty input, empty name
    const auto run = run_scenario("sequencer", s.script());
    const Screen box(run, 1);
    ASSERT_TRUE(box.complete());
    EXPECT_EQ(box.text(6, 12, 1), U"┌");
    EXPECT_EQ(box.text(29, 14, 1), U"┘");
    EXPECT_EQ(box.attr(6, 12), 0x13);  // frame colour on the normal background

    const Screen named(run, 2);
    expect_text(named, 8, 13, "Lead Synth          ");
    EXPECT_EQ(named.text(6, 12, 1), U" ");  // the box is gone, the table behind it back
    EXPECT_EQ(named.text(6, 14, 1), U" ");
    expect_text(Screen(run, 3), 8, 13, "Lead Synth ");
    expect_text(Screen(run, 4), 8, 14, "12345678901234567890");
    expect_text(Screen(run, 4), 28, 14, "      ");
    expect_text(Screen(run, 5), 8, 14, std::string(20, ' '));
}

TEST(TracksMenu, CopyRecordBufferToTrack2AfterAnUnsavedTake) {
    // A take of one note, left unsaved with Esc at the save prompt; track 2 has channel 3 and
    // a transposition of +2 that the copy keeps.
    std::string script =
        "at 100 key R\nat 200 key Space\nat 4000 midi 90 3C 40\nat 4500 midi 80 3C 00\n"
        "at 5000 key Space\nat 9500 key Esc\n";
    Steps s;
    s.at = 10000;
    s.key("Down").key("Right Right").key("KP+ KP+ KP+").key("Right").key("KP+ KP+");
    s.key("T").key("C").screen().key("0").screen().key("2").screen().key("Y").screen();
    s.key("Esc").key("F").key("S").erase(7).type("COPY.REC").key("Enter");
    const auto run = run_scenario("sequencer", script + s.script());
    const Screen source(run, 1);
    ASSERT_TRUE(source.complete());
    EXPECT_EQ(source.text(32, 4, 1), U"┌");
    expect_text(source, 35, 5, "COPY Track (0 - 4)? ");
    for (int c = 47; c <= 51; ++c) EXPECT_EQ(source.attr(c, 5), 0x74) << c;
    expect_text(Screen(run, 2), 35, 5, "COPY Track (0 - 4)? REC");
    expect_text(Screen(run, 2), 35, 6, "  TO Track (1 - 4)? ");
    const Screen ask(run, 3);
    expect_text(ask, 35, 6, "  TO Track (1 - 4)? 2");
    expect_text(ask, 34, 7, " Are you sure (Y/N)? ");
    EXPECT_EQ(ask.attr(49, 7), 0x74);
    EXPECT_EQ(ask.attr(50, 7), 0x70);
    EXPECT_EQ(ask.attr(51, 7), 0x74);

    const Screen copied(run, 4);
    expect_text(copied, 8, 14, "Recorder Track");
    expect_text(copied, 34, 14, "ON");
    expect_text(copied, 41, 14, " 3");
    expect_text(copied, 46, 14, "+ 2");
    expect_text(copied, 60, 14, "--");
    expect_text(copied, 65, 14, "   1");

    // The saved file holds track 2's stream: the take's note-on and note-off and its data end
    // at the stored length.
    const std::string file = run.file("COPY.REC");
    ASSERT_GE(file.size(), 256u);
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
    const int length = byte(166) | (byte(167) << 8);
    EXPECT_EQ(copied.ascii(72, 14, 5),
              std::string(5 - std::to_string(length).size(), ' ') + std::to_string(length));
    const std::string stream = file.substr(177 + 2, static_cast<std::size_t>(length));
    EXPECT_NE(stream.find("\x90\x3C\x40"), std::string::npos);
    EXPECT_EQ(byte(177 + 2 + static_cast<std::size_t>(length) - 1), 0xFC);
    EXPECT_EQ(byte(132 + 2), 2);  // channel 3 kept
}

TEST(TracksMenu, CopyRefusals) {
    Steps s;
    s.key("T").key("C").key("0").screen();                    // no take: REC refused, box closed
    s.key("C").key("3").screen();                             // track 3 without data
    s.key("Esc").key("Down Down").key("Right").key("KP+");    // Status ON gives track 3 data
    s.key("T").key("C").key("3").key("3").key("Y").screen();  // onto itself: YES, nothing changes
    const auto run = run_scenario("sequencer", s.script());
    expect_text(Screen(run, 1), 32, 4, "Delete  ");  // the box is gone: the menu shows through
    expect_text(Screen(run, 2), 32, 4, "Delete  ");
    const Screen self(run, 3);
    expect_text(self, 8, 15, std::string(20, ' '));
    expect_text(self, 34, 15, "ON");
    expect_text(self, 72, 15, "   --");
}

// A take kept in the record buffer (Esc at the save prompt) survives a record-ready left with
// Esc: only a take that actually records replaces it. A program that never recorded still
// refuses Copy 0 after R and Esc.
TEST(TracksMenu, AKeptTakeSurvivesRecordReadyLeftWithEsc) {
    const std::string take =
        "at 100 key R\nat 200 key Space\nat 4000 midi 90 3C 40\nat 4500 midi 80 3C 00\n"
        "at 5000 key Space\nat 9500 key Esc\n";
    for (const bool recorded : {true, false}) {
        Steps s;
        s.at = 10000;
        s.key("R").key("Esc").key("T").key("C").key("0").screen();
        s.key("2").key("Y").key("Esc").screen();
        const auto run = run_scenario("sequencer", (recorded ? take : "") + s.script());
        const Screen copy(run, 1);
        ASSERT_TRUE(copy.complete());
        if (!recorded) {
            expect_text(copy, 32, 4, "Delete  ");  // the Copy box closed at once
            continue;
        }
        expect_text(copy, 35, 5, "COPY Track (0 - 4)? REC");
        const Screen copied(run, 2);
        expect_text(copied, 8, 14, "Recorder Track");
        expect_text(copied, 65, 14, "   1      12");  // the take's measure and bytes
    }
}

TEST(TracksMenu, DeleteAndZapWithTheirConfirmations) {
    const std::string sample = seqfiles::file_image(seqfiles::sample_song());
    Steps s;
    load_sample(s);
    s.key("T").key("D").screen().key("2").screen().key("N").screen();
    s.key("D").key("2").key("Y").screen();
    s.key("Esc").key("PgDn").key("Del").screen().key("N");  // Del on row 16: Delete with 4 chosen
    s.key("Esc").key("T").key("Z").screen().key("Y").screen().key("N").screen();
    s.key("Z").key("Y").key("Y").screen();
    s.key("C").key("0").screen();  // Zap emptied the record buffer too
    const auto run = run_scenario("sequencer", s.script(), {}, {{"SAMPLE.REC", sample}});
    const Screen ask(run, 1);
    ASSERT_TRUE(ask.complete());
    EXPECT_EQ(ask.text(32, 5, 1), U"┌");
    EXPECT_EQ(ask.text(58, 8, 1), U"┘");
    expect_text(ask, 34, 6, "DELETE Track (1 - 4)? ");
    expect_text(Screen(run, 2), 34, 6, "DELETE Track (1 - 4)? 2");
    expect_text(Screen(run, 2), 34, 7, "Are you sure (Y/N)? ");
    const Screen kept(run, 3);
    expect_text(kept, 8, 14, "Bass line");
    expect_text(kept, 41, 14, "10");

    const Screen deleted(run, 4);
    expect_text(deleted, 8, 14, std::string(20, ' '));
    expect_text(deleted, 34, 14, "--     --    --    --     --     --      --");
    expect_text(deleted, 8, 13, "Piano");

    expect_text(Screen(run, 5), 34, 6, "DELETE Track (1 - 4)? 4");
    expect_text(Screen(run, 5), 34, 7, "Are you sure (Y/N)? ");

    const Screen zap(run, 6);
    EXPECT_EQ(zap.text(32, 6, 1), U"┌");
    EXPECT_EQ(zap.attr(32, 6), 0x7F);  // the Zap frame in colour 15
    expect_text(zap, 34, 7, "ZAP -- DELETE -- ALL TRACKS?  (Y/N) ");
    EXPECT_EQ(zap.attr(65, 7), 0x74);
    EXPECT_EQ(zap.attr(67, 7), 0x74);
    expect_text(Screen(run, 7), 34, 7, "ZAP -- DELETE -- ALL TRACKS?  (Y/N) YES");
    expect_text(Screen(run, 7), 34, 8, "Are you sure (Y/N)? ");
    expect_text(Screen(run, 8), 8, 13, "Piano");
    expect_text(Screen(run, 8), 8, 16, "Drums");

    const Screen zapped(run, 9);
    for (int row = 13; row <= 16; ++row) {
        expect_text(zapped, 8, row, std::string(20, ' '));
        expect_text(zapped, 34, row, "--     --    --    --     --     --      --");
    }
    // Zap leaves the song settings and the file name.
    expect_text(zapped, 52, 7, "132");
    expect_text(zapped, 11, 5, "SAMPLE.REC");
    expect_text(Screen(run, 10), 32, 4, "Delete");
}

TEST(TracksMenu, ViewOfATrack) {
    const std::string sample = seqfiles::file_image(seqfiles::sample_song(40));
    Steps s;
    load_sample(s);
    s.key("T").key("3").screen().key("Space").screen().key("1").screen();
    const auto run = run_scenario("sequencer", s.script(), {}, {{"SAMPLE.REC", sample}});
    const Screen empty(run, 1);
    ASSERT_TRUE(empty.complete());
    expect_text(empty, 1, 1, "Data Recorded on Track 3:" + std::string(55, ' '));
    expect_text(empty, 1, 3, "   0 252" + std::string(72, ' '));
    expect_text(empty, 1, 5, "Measures :     0");
    expect_text(empty, 1, 6, "   Bytes :     2");
    expect_text(empty, 1, 8, "Press any key...");
    EXPECT_EQ(empty.attr(1, 1), 0x1E);
    EXPECT_EQ(empty.attr(80, 25), 0x1E);

    const Screen back(run, 2);  // the screen comes back with the menu open
    expect_text(back, 32, 3, "Copy");
    expect_text(back, 5, 13, "1");

    const Screen one(run, 3);
    std::string expected;
    for (int i = 0; i < song.streamLength[1]; ++i) {
        char cell[8];
        std::snprintf(cell, sizeof cell, " %3d", song.trackStream[1][i]);
        expected += cell;
    }
    std::string shown;
    for (int row = 3; row <= 4; ++row) shown += one.ascii(1, row, 80);
    EXPECT_EQ(shown.substr(0, expected.size()), expected);
}

TEST(OptionsMenu, TempoEntries) {
    const struct {
        const char* entry;
        int bell;
        int sent;  // -1: nothing sent
        const char* shown;
    } cases[] = {
        {"7", 1, -1, "100"},     {"241", 1, -1, "100"}, {"8", 0, 0x08, "  8"},
        {"240", 0, 0xF0, "240"}, {"1x", 1, -1, "100"},  {"", 0, -1, "100"},
    };
    for (const auto& c : cases) {
        Steps s;
        s.key("O").key("T").screen();
        if (c.entry[0] != '\0') s.type(c.entry);
        s.key("Enter").screen().key("Esc").screen();
        const auto run = run_scenario("sequencer", s.script());
        const Screen prompt(run, 1);
        ASSERT_TRUE(prompt.complete());
        expect_text(prompt, 42, 6, "Enter New Tempo  (8 - 240) __? ");
        EXPECT_EQ(prompt.attr(60, 6), 0x74);
        EXPECT_EQ(prompt.attr(66, 6), 0x74);
        EXPECT_EQ(bells(run), c.bell) << c.entry;
        const auto sent = commands_after_start(run, 150);
        if (c.sent < 0)
            EXPECT_TRUE(sent.empty()) << c.entry;
        else
            EXPECT_EQ(sent, (std::vector<Bytes>{{0xE0, c.sent}})) << c.entry;
        // The value is rewritten whole: 8 over 100 leaves no digit of the old value behind.
        const std::string value = c.shown[0] == ' ' ? "8  " : c.shown;
        expect_text(Screen(run, 2), 59, 4, "Tempo      " + value + "    ");
        expect_text(Screen(run, 3), 52, 7, c.shown);
    }
}

TEST(OptionsMenu, SignatureEntries) {
    const struct {
        const char* beats;
        const char* unit;  // nullptr: the beat value is never asked
        int bell;
        std::vector<Bytes> sent;
        const char* shown;
    } cases[] = {
        {"3", "8", 0, {{0xE4, 12}, {0xE6, 3}}, " 3/8"},
        {"16", "2", 0, {{0xE4, 48}, {0xE6, 16}}, "16/2"},
        {"17", nullptr, 1, {}, " 4/4"},
        {"0", nullptr, 1, {}, " 4/4"},
        {"4", "3", 1, {}, " 4/4"},
    };
    for (const auto& c : cases) {
        Steps s;
        s.key("O").key("S").type(c.beats).key("Enter").screen();
        if (c.unit) s.type(c.unit).key("Enter");
        s.key("Esc").screen();
        const auto run = run_scenario("sequencer", s.script());
        const Screen asked(run, 1);
        ASSERT_TRUE(asked.complete());
        if (c.unit) {
            expect_text(asked, 35, 7,
                        std::string("Enter beats per measure  (1 - 16) __? ") + c.beats);
            expect_text(asked, 43, 8, "Value of a beat   (2,4,8) __? ");
            EXPECT_EQ(asked.attr(62, 8), 0x74);
        } else {
            expect_text(asked, 59, 5, "Signature");  // the box has closed
        }
        EXPECT_EQ(bells(run), c.bell) << c.beats;
        EXPECT_EQ(commands_after_start(run, 150), c.sent) << c.beats;
        expect_text(Screen(run, 2), 73, 7, c.shown);
    }
}

TEST(OptionsMenu, MetronomeCycleAndNeighbours) {
    Steps s;
    s.key("O").screen().key("M").screen().key("M").screen().key("M").screen();
    s.key("Left").screen().key("Right").screen().key("Right").screen();
    const auto run = run_scenario("sequencer", s.script());
    const char* modes[] = {"Record  ", "Rec/Play", "OFF     ", "Record  "};
    for (int i = 0; i < 4; ++i)
        expect_text(Screen(run, i + 1), 59, 3, std::string("Metronome  ") + modes[i]);
    EXPECT_EQ(Screen(run, 1).text(57, 2, 1), U"┌");
    expect_text(Screen(run, 1), 59, 5, "Signature  4/4 ");
    // Nothing goes to the card for the metronome mode.
    EXPECT_TRUE(commands_after_start(run, 150).empty());
    // Left: the Midi menu in its place; Right from there: Options again; Right: File.
    const Screen midi(run, 5);
    expect_text(midi, 52, 3, "Thru       On ");
    EXPECT_EQ(midi.text(79, 2, 1), U" ");  // the Options box is gone
    EXPECT_EQ(midi.text(72, 4, 1), U" ");
    expect_text(Screen(run, 6), 59, 3, "Metronome");
    expect_text(Screen(run, 7), 6, 3, "New");
    EXPECT_EQ(Screen(run, 7).text(59, 3, 3), U"═══");
}

TEST(MidiMenu, SwitchesSendTheirCommands) {
    Steps s;
    s.key("M").screen();
    s.key("R").screen().key("R").screen().key("R");  // on (everything again), off, on
    s.key("T").key("T").key("B").key("S").screen().key("S");
    s.key("Esc");
    const auto run = run_scenario("sequencer", s.script());
    const Screen first(run, 1);
    ASSERT_TRUE(first.complete());
    expect_text(first, 52, 3, "Thru       On ");
    expect_text(first, 52, 4, "Benders    On ");
    expect_text(first, 52, 5, "Real Time  Off");
    expect_text(first, 52, 6, "Sync       Int ");
    EXPECT_EQ(first.text(50, 2, 1), U"┌");
    EXPECT_EQ(first.text(68, 7, 1), U"┘");
    expect_text(Screen(run, 2), 63, 5, "On ");
    expect_text(Screen(run, 3), 63, 5, "Off");
    const Screen switched(run, 4);
    expect_text(switched, 63, 3, "On ");
    expect_text(switched, 63, 4, "Off");
    expect_text(switched, 63, 6, "Midi");

    std::vector<Bytes> expected = FULL_SETTINGS;
    expected.push_back({0x32});
    expected.insert(expected.end(), FULL_SETTINGS.begin(), FULL_SETTINGS.end());
    const std::vector<Bytes> rest = {{0x88}, {0x89}, {0x86}, {0x82}, {0x80}};
    expected.insert(expected.end(), rest.begin(), rest.end());
    // The settings after Real Time is on carry no 0x32; the start-up ones did.
    EXPECT_EQ(commands_after_start(run, 150), expected);
}

TEST(MenuCursor, RowsAreKeptBetweenOpenings) {
    Steps s;
    s.key("T").key("Down").key("Esc").key("T").key("Enter").screen();  // Enter on Delete
    s.key("Esc").key("Q");
    s.key("M").key("End").key("Q").key("M").key("Enter").screen();  // Enter on Sync
    s.key("Esc");
    s.key("O").key("Down").key("Q").key("O").key("Enter").screen().key("Esc");  // on Tempo
    const auto run = run_scenario("sequencer", s.script());
    expect_text(Screen(run, 1), 34, 6, "DELETE Track (1 - 4)? ");
    expect_text(Screen(run, 2), 63, 6, "Midi");
    expect_text(Screen(run, 3), 42, 6, "Enter New Tempo  (8 - 240) __? ");
}
