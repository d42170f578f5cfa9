// The event editor as a user works it on the real program: the Edit Track box, the editor's
// screen and keys, Esc writing the list back, and the stream that leaves the editor, read from
// the song file saved afterwards.
#include <gtest/gtest.h>

#include "editor_scenario_helpers.h"

using namespace edtest;
using vantor::testing::run_scenario;

TEST(EventEditor, OpeningAnEmptyTrackAndLeavingIt) {
    Steps s;
    s.key("E").screen().key("1").screen();
    s.key("End").key("Del").key("Ins").key("Del").screen();  // Ins then Del on it: empty again
    s.key("Esc").screen();
    const auto run = run_scenario("sequencer", s.script());
    const Screen box(run, 1);
    ASSERT_TRUE(box.complete());
    EXPECT_EQ(box.text(35, 2, 1), U"┌");
    EXPECT_EQ(box.text(57, 4, 1), U"┘");
    expect_text(box, 37, 3, "Edit Track: (1 - 4)");
    EXPECT_EQ(box.attr(37, 3), 0x70);
    for (int c = 50; c <= 54; ++c) EXPECT_EQ(box.attr(c, 3), 0x74) << c;

    const Screen e(run, 2);
    expect_text(e, 1, 1, "   Channel  Transpose  Velocity  Duration  Quantize  Extract");
    for (int c : {4, 13, 24, 34, 44, 54}) EXPECT_EQ(e.attr(c, 1), 0x1F) << c;
    EXPECT_EQ(e.attr(5, 1), 0x1E);
    EXPECT_EQ(e.text(1, 3, 1), U"╔");
    EXPECT_EQ(e.text(80, 23, 1), U"╝");
    EXPECT_EQ(e.attr(1, 3), 0x13);
    expect_text(e, 30, 3, " EVENT EDIT:  TRACK 1 ");
    expect_text(e, 9, 4, "Measures:   0");
    expect_text(e, 2, 5,
                "  Meas  Beat  Clock  Chan   Event           Data(Pitch)  Data(Vel)  Duration");
    expect_text(e, 2, 7, std::string(28, ' ') + "End of Track" + std::string(38, ' '));
    for (int row = 8; row <= 21; ++row) expect_text(e, 2, row, std::string(78, ' '));
    expect_text(e, 1, 25, "   F1-Help   <Esc>");
    EXPECT_EQ(e.attr(4, 25), 0x1F);
    EXPECT_EQ(e.attr(6, 25), 0x1E);
    EXPECT_EQ(e.attr(15, 25), 0x1F);

    expect_text(Screen(run, 3), 30, 7, "End of Track  ");
    expect_text(Screen(run, 3), 30, 8, "              ");

    const Screen back(run, 4);
    expect_text(back, 6, 1, "File");
    EXPECT_EQ(back.text(35, 3, 2), U"══");  // the box is gone
    expect_text(back, 65, 13, "  --      --");
}

TEST(EventEditor, InsertingOnAFreshEditorAndChangingEveryColumn) {
    // Ins, then plus and minus in each column of the new note; Esc; the table and the file.
    Steps s;
    s.key("E").key("1").key("Ins").screen();
    s.key("KP+").screen();                           // Meas: to measure 2
    s.key("Right").key("KP+ KP+").screen();          // Beat: to beat 3
    s.key("Right").key("KP- KP+ KP+ KP+").screen();  // Clock: one down, three up
    s.key("Right").key("KP+ KP+").screen();          // Chan: to 3
    s.key("Right").key("KP+ KP+").screen();          // Event: Note On to Control Change
    s.key("Right").key("]").screen();                // Data(Pitch): a controller takes ten
    s.key("Right").key("[").screen();                // Data(Vel): ten down
    s.key("Left Left").key("KP- KP-").key("Right").key("]").screen();  // a note: an octave
    leave_and_save(s);
    const auto run = run_scenario("sequencer", s.script());
    const Screen ins(run, 1);
    ASSERT_TRUE(ins.complete());
    const std::string arrow = "?";
    expect_text(ins, 4, 7, "   1     1      0");
    expect_text(ins, 25, 7, " 1   Note On           60   C 3     64   mf         ");
    EXPECT_EQ(ins.text(77, 7, 1), U"↓");
    expect_text(ins, 30, 8, "End of Track  ");
    expect_text(Screen(run, 2), 4, 7, "   2     1      0");
    expect_text(Screen(run, 3), 4, 7, "   2     3      0");
    expect_text(Screen(run, 4), 4, 7, "   2     3      2");
    expect_text(Screen(run, 5), 25, 7, " 3");
    expect_text(Screen(run, 6), 30, 7, "Control Change");
    expect_text(Screen(run, 6), 60, 7, " 64  Val");  // controller 60
    EXPECT_EQ(Screen(run, 6).text(77, 7, 1), U" ");
    expect_text(Screen(run, 7), 47, 7, " 70      ");
    expect_text(Screen(run, 8), 60, 7, " 54  Off");  // controller 70 is a switch
    expect_text(Screen(run, 9), 30, 7, "Note On       ");
    expect_text(Screen(run, 9), 47, 7, " 82  Bb 4");

    // measure 2, beat 3, clock 2: 722 clocks, three overflows and 2
    EXPECT_EQ(saved_track1(run), (Bytes{0xF8, 0xF8, 0xF8, 0x02, 0x92, 82, 54, 0x00, 0xFC}));
}

TEST(EventEditor, TheTrackTableShowsTheStoredMeasuresAndBytes) {
    Bytes stream;
    note(stream, 0, 60, 100);
    stream.insert(stream.end(), {0x00, 0xF9, 0x00, 0xFC});
    Steps s;
    open_track1(s);
    s.key("Ins Ins Ins").key("Esc").screen();
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(stream));
    const Screen table(run, 1);
    ASSERT_TRUE(table.complete());
    expect_text(table, 65, 13, "   1      24");
}

TEST(EventEditor, CursorKeysAndPages) {
    // 40 notes: 80 rows and the end row; note 40 + k is on row 2k + 1, its note-off on 2k + 2
    Bytes stream;
    for (int n = 0; n < 40; ++n)
        note(stream, n == 0 ? 0 : 20, static_cast<std::uint8_t>(40 + n), 100);
    stream.insert(stream.end(), {0x00, 0xFC});
    Steps s;
    open_track1(s);
    s.key("PgDn").screen();       // from row 16
    s.key("PgDn PgDn").screen();  // from row 46
    s.key("PgDn").screen();       // from row 61: 81 - 15 = 66 still reaches it
    s.key("PgDn").screen();       // from row 76: 66 is below 76, so no further
    s.key("PgDn").screen();
    s.key("End").screen();  // from row 67, the cursor on the last note-off (row 80)
    s.key("PgUp PgUp PgUp PgUp PgUp PgUp").screen();
    s.key("Home").key("Down Down").key("Right Right").key("KP-").screen();  // row 3's clock
    s.key("Esc").key("E").key("1").key("KP+").screen();  // the cursor is where it was
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(stream));
    ASSERT_TRUE(Screen(run, 1).complete());
    expect_text(Screen(run, 1), 30, 7, "Note Off          47");
    expect_text(Screen(run, 2), 30, 7, "Note Off          62");
    expect_text(Screen(run, 3), 30, 7, "Note On           70");
    expect_text(Screen(run, 4), 30, 7, "Note Off          77");
    expect_text(Screen(run, 4), 30, 12, "End of Track  ");
    expect_text(Screen(run, 5), 30, 7, "Note Off          77");
    const Screen end(run, 6);
    expect_text(end, 30, 7, "Note On           73");
    expect_text(end, 30, 20, "Note Off          79");
    expect_text(end, 30, 21, "End of Track  ");
    expect_text(Screen(run, 7), 30, 7, "Note On           40");
    expect_text(Screen(run, 8), 4, 9, "   1     1    119");
    expect_text(Screen(run, 9), 4, 9, "   1     2      0");
}

TEST(EventEditor, MinusOnTheMeasureMovesAndResorts) {
    Bytes stream = {0x00, 0x90, 0x3C, 0x40, 0xF8, 0xF8, 0x00, 0x90, 0x3E, 0x40, 0x00, 0xFC};
    Steps s;
    open_track1(s);
    s.key("KP-").screen();              // measure 1: nothing
    s.key("Down").key("KP-").screen();  // row 2 to measure 1: before it? equal time: after
    s.key("Up").key("KP+").screen();    // row 1 to measure 2: the other note comes up
    leave_and_save(s);
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(stream));
    ASSERT_TRUE(Screen(run, 1).complete());
    expect_text(Screen(run, 1), 4, 7, "   1     1      0");
    expect_text(Screen(run, 2), 47, 7, " 60");
    expect_text(Screen(run, 2), 4, 8, "   1     1      0");
    expect_text(Screen(run, 2), 47, 8, " 62");
    expect_text(Screen(run, 3), 47, 7, " 62");
    expect_text(Screen(run, 3), 4, 8, "   2     1      0");
    EXPECT_EQ(saved_track1(run),
              (Bytes{0x00, 0x90, 0x3E, 0x40, 0xF8, 0xF8, 0x00, 0x90, 0x3C, 0x40, 0x00, 0xFC}));
}

TEST(EventEditor, DelThenInsRestoresTheRowAndDurationsFollow) {
    Bytes stream;
    note(stream, 0, 60, 100);
    note(stream, 20, 62, 50);
    stream.insert(stream.end(), {0x00, 0xFC});
    Steps s;
    open_track1(s);
    s.key("Down").key("Del").screen().key("Ins").screen();
    s.key("Up").key("Right Right Right Right Right Right Right");
    s.key("KP+ KP+ KP+").screen();  // the first note 3 clocks longer
    s.key("KP- KP- KP- KP- KP- KP-").key("KP+").screen();
    leave_and_save(s);
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(stream));
    const Screen del(run, 1);
    ASSERT_TRUE(del.complete());
    expect_text(del, 30, 8, "Note On       ");
    expect_text(del, 47, 8, " 62");
    expect_text(del, 71, 7, "      ");  // note 60 has no note-off now
    EXPECT_EQ(del.text(77, 7, 1), U"↓");
    const Screen ins(run, 2);
    expect_text(ins, 30, 8, "Note Off      ");
    expect_text(ins, 47, 8, " 60");
    expect_text(ins, 71, 7, "  100 ");
    EXPECT_EQ(ins.text(77, 8, 1), U"↑");
    expect_text(Screen(run, 3), 71, 7, "  103 ");
    expect_text(Screen(run, 4), 71, 7, "   98 ");
    Bytes expected;
    note(expected, 0, 60, 98);
    expected.insert(expected.end(), {22, 0x90, 62, 0x40, 50, 0x80, 62, 0x00, 0x00, 0xFC});
    EXPECT_EQ(saved_track1(run), expected);
}

TEST(EventEditor, HelpBox) {
    Steps s;
    s.key("E").key("1").key("F1").screen().key("x").screen();
    const auto run = run_scenario("sequencer", s.script());
    const Screen help(run, 1);
    ASSERT_TRUE(help.complete());
    EXPECT_EQ(help.text(5, 7, 1), U"╔");
    EXPECT_EQ(help.text(76, 20, 1), U"╝");
    EXPECT_EQ(help.attr(5, 7), 0x7F);
    expect_text(help, 8, 9, "Press the first letter of each menu item to choose a command.");
    expect_text(help, 8, 15, "For each \"Note On\" there must be a matching \"Note Off\".");
    expect_text(help, 8, 18, "60 clocks for an eighth note, 30 clocks for a sixteenth.");
    EXPECT_EQ(help.attr(8, 9), 0x70);
    expect_text(Screen(run, 2), 30, 7, "End of Track  ");
    expect_text(Screen(run, 2), 5, 8, "  ");
}

TEST(EventEditor, EditTrackBoxKeys) {
    Steps s;
    s.key("E").key("Enter").screen().key("Esc");  // Enter: track 1
    s.key("E").key("Left").screen().key("Esc");   // Left: the Tracks menu
    s.key("E").key("Right").screen().key("Esc");  // Right: the Midi menu
    s.key("T").key("Right").screen();             // Right in the Tracks menu: this box
    s.key("Q").key("E").key("x").key("3").screen();
    const auto run = run_scenario("sequencer", s.script());
    ASSERT_TRUE(Screen(run, 1).complete());
    expect_text(Screen(run, 1), 30, 3, " EVENT EDIT:  TRACK 1 ");
    expect_text(Screen(run, 2), 32, 3, "Copy");
    expect_text(Screen(run, 2), 37, 3, "   ");  // the box is closed
    expect_text(Screen(run, 3), 52, 3, "Thru");
    expect_text(Screen(run, 4), 37, 3, "Edit Track: (1 - 4)");
    expect_text(Screen(run, 4), 32, 4, "  ");  // the Tracks menu is closed
    expect_text(Screen(run, 5), 30, 3, " EVENT EDIT:  TRACK 3 ");
}

TEST(EventEditor, AnEditedTrackPlays) {
    // Two inserted notes, the second made a Note Off one beat later; then Status ON and Play.
    Steps s;
    s.key("E").key("1").key("Ins Ins").key("Down").key("Right").key("KP+");
    s.key("Right Right Right").key("KP-");
    s.key("Esc").key("Right").key("KP+").key("Space");
    s.pause(3000).screen();  // the run lasts until then
    const auto run = run_scenario("sequencer", s.script());
    std::vector<seqtest::MidiMessage> notes;
    for (const auto& m : seqtest::midi_messages(run))
        if ((m.bytes[0] & 0xE0) == 0x80) notes.push_back(m);
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0].bytes, (std::vector<int>{0x90, 60, 64}));
    EXPECT_EQ(notes[1].bytes, (std::vector<int>{0x80, 60, 64}));
    EXPECT_NEAR(notes[1].ms - notes[0].ms, 600, 5);  // a beat at tempo 100
}
