// The editor's measure-range commands and Extract Data as a user works them: the dialogs,
// their bells, and each change checked on the stream that leaves the editor. Also the two
// edit errors: a track longer than the list, and a list too long to store.
#include <gtest/gtest.h>

#include "editor_scenario_helpers.h"

using namespace edtest;
using vantor::testing::run_scenario;

namespace {

// A field of a dialog: emptied, then `entry` typed and Enter.
Steps& field(Steps& s, const std::string& entry) {
    // A field can open with a default in it, such as the measures 1 and 3, so it is emptied before
    // typing. It holds three characters, so four erases are enough.
    s.erase(4);
    // An empty entry still presses Enter, on a field left blank; the cases for empty entries rely
    // on this.
    if (!entry.empty()) s.type(entry);
    return s.key("Enter");
}

// Three notes a measure apart in 4/4 on channel 1, three measures.
Bytes three_measures() {
    // Each measure is 11 bytes: eight for the note and its note-off, then an overflow, a timing
    // byte and the measure end. Status bytes therefore stand at 1 and 5, 12 and 16, 23 and 27,
    // which the channelize test counts on.
    Bytes s;
    note(s, 0, 60, 100);
    s.insert(s.end(), {0xF8, 0x8C, 0xF9});  // 380 clocks: the end of measure 1 at 480
    note(s, 0, 62, 100);
    s.insert(s.end(), {0xF8, 0x8C, 0xF9});
    note(s, 0, 64, 100);
    s.insert(s.end(), {0xF8, 0x8C, 0xF9, 0x00, 0xFC});
    return s;
}

}  // namespace

TEST(RangeDialog, ChannelizeMeasures1To2) {
    Steps s;
    open_track1(s);
    // The plain Enter accepts the default first measure, 1. The screens are taken before and after
    // it, after the last measure, and after the channel, when the command has run.
    s.key("C").screen().key("Enter").screen();
    field(s, "2").screen();
    field(s, "10");
    s.screen();
    leave_and_save(s);
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(three_measures()));
    const Screen d(run, 1);
    ASSERT_TRUE(d.complete());
    EXPECT_EQ(d.text(25, 3, 1), U"┌");
    EXPECT_EQ(d.text(56, 10, 1), U"┘");
    EXPECT_EQ(d.attr(25, 3), 0x13);
    expect_text(d, 34, 3, " CHANNELIZE ");
    expect_text(d, 30, 5, "First Measure __?  1  ");
    expect_text(Screen(run, 2), 30, 6, " Last Measure __?  3  ");  // the track's measures
    // Unlike the measures, the channel is offered without a default.
    expect_text(Screen(run, 3), 30, 7, "      Channel __?     ");
    // List row n is on screen row n + 6. Measure ends take rows too, so the note-off of 62 is list
    // row 5 on screen row 11, and note 64 is list row 7 on screen row 13.
    const Screen done(run, 4);
    expect_text(done, 25, 7, "10");
    expect_text(done, 25, 11, "10");       // the note-off of 62 at the end of measure 2
    expect_text(done, 25, 13, " 1");       // measure 3
    EXPECT_EQ(done.text(25, 3, 1), U"═");  // the dialog is gone
    Bytes expected = three_measures();
    // The low four bits of a status are the channel less one, so adding 9 turns 0x90 into 0x99,
    // channel 10. The status bytes of measure 3, at 23 and 27, stay as they were.
    for (std::size_t i : {1u, 5u, 12u, 16u}) expected[i] += 9;
    EXPECT_EQ(saved_track1(run), expected);
    EXPECT_EQ(bells(run), 0);
}

// A note-off moves by as much as its note, so lengths are kept: the first note goes back 29
// clocks, from 89 to 60, and its note-off from 100 to 71. The rows are then in a new order, with
// two note-offs before the third note.
TEST(RangeDialog, QuantizeWithClock60MovesNotesAndTheirNoteOffs) {
    // The notes start at 89, 90 and 91: one clock before, on and after the midpoint between 60 and
    // 120. The tie at 90 goes down to 60.
    const Bytes notes = {89,   0x90, 60, 64, 1,    0x90, 61, 64, 1,    0x90, 62, 64,   9,
                         0x80, 60,   0,  10, 0x80, 61,   0,  10, 0x80, 62,   0,  0x00, 0xFC};
    Steps s;
    open_track1(s);
    s.key("Q").screen();
    field(s, "1");
    field(s, "1");
    s.key("Enter");  // the clock's default, 60
    leave_and_save(s);
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(notes));
    const Screen d(run, 1);
    ASSERT_TRUE(d.complete());
    expect_text(d, 36, 3, " QUANTIZE ");
    expect_text(d, 30, 5, "First Measure __?  1  ");
    // 89 and 90 go to 60, 91 to 120; the note-offs at 100, 110, 120 go to 71, 80, 149
    EXPECT_EQ(saved_track1(run),
              (Bytes{60,   0x90, 60, 64, 0,    0x90, 61, 64, 11,   0x80, 60, 0, 9,
                     0x80, 61,   0,  40, 0x90, 62,   64, 29, 0x80, 62,   0,  0, 0xFC}));
    EXPECT_EQ(bells(run), 0);
}

// Each case gets a run of its own, so its bells and its saved stream come from that one dialog
// alone.
TEST(RangeDialog, BadEntriesRingAndChangeNothing) {
    struct Case {
        const char* what;
        char command;
        std::vector<std::string> entries;  // "Esc" presses Esc
        int bells;
    };
    // The entries stop where the dialog closes: first measure 0 is refused at once, so no last
    // measure is typed. The limit for a quantize clock here is the 4/4 measure of 480, so 481
    // rings. An empty measure rings, but an empty interval does not.
    const Case cases[] = {
        {"quantize clock 0", 'Q', {"1", "3", "0"}, 1},
        {"quantize clock above the measure", 'Q', {"1", "3", "481"}, 1},
        {"quantize with an empty entry", 'Q', {"1", ""}, 1},
        {"last measure before the first", 'T', {"3", "2"}, 1},
        {"last measure 256", 'T', {"1", "256"}, 1},
        {"first measure 0", 'V', {"0"}, 1},
        {"a channel of 17", 'C', {"1", "3", "17"}, 1},
        {"not a number", 'D', {"1", "3", "1x"}, 1},
        {"an empty interval ends quietly", 'T', {"1", "3", ""}, 0},
        {"Esc ends quietly", 'V', {"1", "Esc"}, 0},
    };
    for (const auto& c : cases) {
        Steps s;
        open_track1(s);
        s.key(std::string(1, c.command));
        for (const auto& e : c.entries) {
            // Esc is a key and must not go through field, which would type its letters.
            if (e == "Esc")
                s.key("Esc");
            else
                field(s, e);
        }
        // Taken before the editor is left, to show the dialog closed by itself on the refused
        // entry.
        s.screen();
        leave_and_save(s);
        const auto run = run_scenario("sequencer", s.script(), {}, song_file(three_measures()));
        EXPECT_EQ(bells(run), c.bells) << c.what;
        EXPECT_EQ(saved_track1(run), three_measures()) << c.what;
        EXPECT_EQ(Screen(run, 1).text(25, 3, 1), U"═") << c.what;  // the dialog closed
        // The dialog covers columns 25 to 56, 32 in all. Row 6 lies between the column heads and
        // the first list row, so it is blank once the dialog is gone.
        expect_text(Screen(run, 1), 25, 6, std::string(32, ' '));
    }
}

// Three commands run one after another on the same note, and two of them reach a limit: 30 - 99
// stops at pitch 0 and a length of 30 - 50 stops at 1 clock. The velocity becomes 100 - 12 = 88,
// while the note-off keeps its 0.
TEST(RangeDialog, TransposeVelocityAndDurationFromTheirFields) {
    // note 30 velocity 100 at 0, its note-off at 30
    const Bytes notes = {0, 0x90, 30, 100, 30, 0x80, 30, 0, 0x00, 0xFC};
    Steps s;
    open_track1(s);
    s.key("T");
    field(s, "1");
    field(s, "1");
    field(s, "-99");
    s.key("V");
    field(s, "1");
    field(s, "1");
    field(s, "-126");  // the field holds three characters: "-12"
    s.key("D").screen();
    field(s, "1");
    field(s, "1");
    field(s, "-50");
    leave_and_save(s);
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(notes));
    expect_text(Screen(run, 1), 32, 3, " DURATION MODIFY ");
    EXPECT_EQ(saved_track1(run), (Bytes{0, 0x90, 0, 88, 1, 0x80, 0, 0, 0x00, 0xFC}));
}

// Thinning controller 7 drops a value equal to the last one kept, whatever the channel: 100, 100,
// 100, 90, 90, 100 becomes 100, 90, 100, and the channel 2 event goes with the repeats. Deleting
// controller 64 takes the event on channel 3 but not the note with pitch 64. Of the three bends
// just 0, 64 is left; the one after it repeats the high byte 64 and differs only in the low byte.
TEST(ExtractData, MenuAndTheFourOperations) {
    const Bytes events = {0, 0xB0, 7, 100, 0, 0xB0, 7, 100, 0, 0xB1, 7,  100, 0, 0xB0, 7,  90,
                          0, 0xB0, 7, 90,  0, 0xB0, 7, 100, 0, 0xB2, 64, 127, 0, 0x90, 64, 64,
                          0, 0xE0, 0, 0,   0, 0xE0, 0, 64,  0, 0xE0, 5,  64,  0, 0xF9, 0,  0xFC};
    Steps s;
    open_track1(s);
    s.key("E").screen().key("2").screen();
    // The number field opens blank, so it is typed into without erasing first.
    s.type("7").key("Enter");                     // thin controller 7
    s.key("E").key("1").type("64").key("Enter");  // delete controller 64
    s.key("E").key("4");                          // thin pitch bend
    leave_and_save(s);
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(events));
    const Screen menu(run, 1);
    ASSERT_TRUE(menu.complete());
    expect_text(menu, 34, 3, " EXTRACT DATA ");
    expect_text(menu, 30, 5, "(1) Delete Controller");
    expect_text(menu, 30, 6, "(2) Thin Controller");
    expect_text(menu, 30, 7, "(3) Delete Pitch Bend");
    expect_text(menu, 30, 8, "(4) Thin Pitch Bend");
    const Screen ask(run, 2);
    expect_text(ask, 30, 5, "  Thin Controller      ");
    expect_text(ask, 32, 7, "# (1 - 127) __?     ");
    EXPECT_EQ(saved_track1(run), (Bytes{0, 0xB0, 7,  100, 0, 0xB0, 7, 90, 0, 0xB0, 7, 100,
                                        0, 0x90, 64, 64,  0, 0xE0, 0, 64, 0, 0xF9, 0, 0xFC}));
    EXPECT_EQ(bells(run), 0);
}

TEST(ExtractData, NumbersOutsideTheControllersRingAndEraseNothing) {
    // A repeated controller value and a bend are in the track so that a command that ran by
    // mistake would change the stream.
    const Bytes events = {0, 0xB0, 7, 100, 0, 0xB0, 7, 100, 0, 0xE0, 0, 0, 0x00, 0xFC};
    // Each run tries three things but expects one bell: the bad number rings, while the empty
    // number and the key that is no menu item end silently.
    for (const std::string entry : {"0", "128", "x"}) {
        Steps s;
        open_track1(s);
        s.key("E").key("1").type(entry).key("Enter");
        s.key("E").key("2").key("Enter");  // empty: quietly nothing
        s.key("E").key("9");               // not an item: closes
        leave_and_save(s);
        const auto run = run_scenario("sequencer", s.script(), {}, song_file(events));
        EXPECT_EQ(bells(run), 1) << entry;
        EXPECT_EQ(saved_track1(run), events) << entry;
    }
}

TEST(EditErrors, ATrackLongerThanTheListKeepsItsRestWhenLeft) {
    // a take full of aftertouch: 2700 events and 27 measure ends, 2727 rows
    Bytes take;
    // 2700 x 3 bytes, 27 x 2 for the measure ends and 2 for the data end make 8156, so the take
    // fits the track though its rows do not fit the list.
    for (int i = 0; i < 2700; ++i) {
        take.insert(take.end(), {0x01, 0xD0, static_cast<std::uint8_t>(i % 128)});
        if (i % 100 == 99) take.insert(take.end(), {0x00, 0xF9});
    }
    take.insert(take.end(), {0x03, 0xFC});
    Steps s;
    open_track1(s);
    // The list is full from the start, so Ins is refused with the same error; that is the second
    // bell.
    s.pause(2500).screen().key("End").screen().key("Ins").pause(2500).screen();
    leave_and_save(s);
    s.screen();
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(take));
    const Screen opened(run, 1);
    ASSERT_TRUE(opened.complete());
    expect_text(opened, 1, 24, "   Edit Error 4 : Event Editor is full. ");
    expect_text(opened, 30, 7, "Chan Pressure ");
    expect_text(Screen(run, 2), 30, 21, "End of Track  ");
    expect_text(Screen(run, 3), 1, 24, "   Edit Error 4 : Event Editor is full. ");
    expect_text(Screen(run, 3), 30, 21, "End of Track  ");
    EXPECT_EQ(bells(run), 2);
    // The rows that never fitted the list are written back behind the edited ones, so leaving the
    // editor cuts nothing off the take.
    EXPECT_EQ(saved_track1(run), take);
    EXPECT_EQ(saved_measures1(run), 27);
    expect_text(Screen(run, 4), 65, 13, "  27    8156");
}

// 2099 notes, a measure end and the end row are far below the list's limit of rows, so Ins itself
// succeeds and just the storing fails, at 8404 bytes.
TEST(EditErrors, AListTooLongToStoreKeepsTheEditorOpen) {
    // 2099 notes and a measure end fill the track's 8400 bytes exactly
    Bytes full;
    for (int i = 0; i < 2099; ++i) full.insert(full.end(), {0x00, 0x90, 60, 64});
    full.insert(full.end(), {0x00, 0xF9, 0x00, 0xFC});
    ASSERT_EQ(full.size(), 8400u);
    Steps s;
    open_track1(s);
    s.key("Ins").key("Esc").pause(2500).screen();  // four bytes more: not stored
    // The notes are all alike, so deleting the one under the cursor gives the first track back,
    // and this time Esc leaves the editor.
    s.key("Del").key("Esc").screen();
    // The editor is already left here, so only the save follows, with the offered name erased
    // first.
    s.key("F").key("S").erase(20).type("OUT.REC").key("Enter");
    const auto run = run_scenario("sequencer", s.script(), {}, song_file(full));
    const Screen refused(run, 1);
    ASSERT_TRUE(refused.complete());
    expect_text(refused, 1, 24, "   Edit Error 6 : Track is too long. Erase some events. ");
    expect_text(refused, 30, 3, " EVENT EDIT:  TRACK 1 ");
    expect_text(refused, 1, 1, "   Channel  Transpose");
    expect_text(Screen(run, 2), 6, 1, "File");
    EXPECT_EQ(saved_track1(run), full);
    EXPECT_EQ(bells(run), 1);
}
