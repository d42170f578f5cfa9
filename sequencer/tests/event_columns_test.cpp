// The six column texts of an event row: widths, note names and octaves, controller names,
// dynamics, switch states, durations with and without a note-off, and the cut to width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_columns.h"

namespace {

// Shared by the tests that read a row: each refills it through set_rows or stream_to_list first,
// so none depends on what another left.
EventList list;

// A row written short. The time counts clocks from the start of the track, not from the row
// before.
struct Row {
    std::int32_t time;
    std::uint8_t status, data1, data2;
};

// Loads a track that holds just a data end, which clears the list and gives it the signature, then
// writes the rows straight into it. No stream is decoded, so a test can use times that are out of
// order, such as an end row at 0.
void set_rows(const std::vector<Row>& rows, int beats = 4, int unit = 4) {
    std::uint8_t empty[STREAM_SIZE] = {0x00, 0xFC};
    stream_to_list(list, empty, static_cast<std::uint8_t>(beats), static_cast<std::uint8_t>(unit));
    for (std::size_t i = 0; i < rows.size(); ++i)
        row_at(list, static_cast<int>(i) + 1) = {rows[i].time, rows[i].status, rows[i].data1,
                                                 rows[i].data2};
    // The count takes in the end row, so callers pass a 0xFC row last.
    list.eventCount = static_cast<int>(rows.size());
}

RowTexts texts(int i) {
    RowTexts t;
    row_texts(list, i, t);
    return t;
}

// One row's six texts, joined with '|' between them.
std::string line(int i) {
    const RowTexts t = texts(i);
    // Wrapping the first text makes every later + a string concatenation; two bare char pointers
    // could not be added.
    return std::string(t.time) + "|" + t.chan + "|" + t.event + "|" + t.pitch + "|" + t.velocity +
           "|" + t.duration;
}

}  // namespace

// In 4/4 a beat is 120 clocks and a measure 480, so 700 = 480 + 120 + 100 is measure 2, beat 2,
// clock 100. Row 1 lasts 900 - 700 = 200. The measure end at 960 carries the number of the measure
// it closes, 2, and leaves beat and clock blank.
TEST(EventColumns, RowsOfEveryKind) {
    set_rows({
        {700, 0x90, 60, 64},  // 1: measure 2, beat 2, clock 100
        {900, 0x80, 60, 0},   // 2
        {0, 0x9F, 0, 1},      // 3: note 0, channel 16
        {960, 0xF9, 0, 0},    // 4: the end of measure 2
        {5, 0xA3, 127, 20},   // 5
        {6, 0xB0, 64, 63},    // 6
        {7, 0xB1, 90, 127},   // 7
        {8, 0xC2, 5, 0},      // 8
        {9, 0xD0, 33, 0},     // 9
        {10, 0xE0, 0, 64},    // 10
        {11, 0x90, 61, 0},    // 11: a note-off written as a note-on
        {12, 0x90, 70, 127},  // 12: no note-off follows
        {2000, 0xFC, 0, 0},   // 13
    });
    // The PC character set's arrows: 0x19 points down for a note-on, 0x18 up for a note-off.
    const std::string u = "\x19", d = "\x18";
    const std::vector<std::string> expected = {
        "   2     2    100| 1|Note On       | 60   C 3| 64   mf|  200 " + u,
        "   2     4     60| 1|Note Off      | 60   C 3|  0     |      " + d,
        "   1     1      0|16|Note On       |  0   C-2|  1  ppp|      " + u,
        "   2             |  |End of Measure|         |        |       ",
        "   1     1      5| 4|Poly Pressure |127   G 8| 20  Val|       ",
        "   1     1      6| 1|Control Change| 64  Sust| 63  Off|       ",
        "   1     1      7| 2|Control Change| 90      |127  Val|       ",
        "   1     1      8| 3|Program Change|  5  Prog|        |       ",
        "   1     1      9| 1|Chan Pressure | 33   Val|        |       ",
        "   1     1     10| 1|Pitch Bend    |  0   Lsb| 64  Msb|       ",
        "   1     1     11| 1|Note Off      | 61  C# 3|  0     |      " + d,
        "   1     1     12| 1|Note On       | 70  Bb 3|127  fff|      " + u,
        "                 |  |End of Track  |         |        |       ",
    };
    // Rows count from 1 and the vector from 0, hence the i - 1.
    for (int i = 1; i <= 13; ++i)
        EXPECT_EQ(line(i), expected[static_cast<std::size_t>(i - 1)]) << "row " << i;
    // past the end row: blank
    EXPECT_EQ(line(14), std::string(17, ' ') + "|  |" + std::string(14, ' ') + "|" +
                            std::string(9, ' ') + "|" + std::string(8, ' ') + "|" +
                            std::string(7, ' '));
}

TEST(EventColumns, NameTables) {
    const std::vector<std::string> pitches = {" C", "C#", " D", "Eb", " E", " F",
                                              "F#", " G", "Ab", " A", "Bb", " B"};
    // 36 is three whole octaves, so n + 36 has pitch class n and the table starts at C.
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(pitch_class_name(n + 36), pitches[static_cast<std::size_t>(n)]);

    struct Named {
        int number;
        const char* name;
    };
    // Numbers without a name, such as 3, 9, 68 and 127, must give four blanks and not an empty
    // string, or the column would lose its width.
    for (const Named c :
         {Named{1, "ModW"},  Named{2, "Brth"},  Named{3, "    "},  Named{4, "Foot"},
          Named{5, "PrtT"},  Named{6, "Data"},  Named{7, " Vol"},  Named{8, " Bal"},
          Named{9, "    "},  Named{10, " Pan"}, Named{11, " Exp"}, Named{64, "Sust"},
          Named{65, "PrtS"}, Named{66, "Sost"}, Named{67, "Soft"}, Named{68, "    "},
          Named{69, "Frez"}, Named{96, "   +"}, Named{97, "   -"}, Named{127, "    "}})
        EXPECT_STREQ(controller_name(c.number), c.name) << c.number;

    // Dynamics change every 16 steps, so both sides of several limits are tried: 15 is still ppp
    // and 16 is pp, 111 is still ff and 112 is fff. Velocity 0 has no dynamic and gives three
    // blanks.
    for (const Named c :
         {Named{0, "   "}, Named{1, "ppp"}, Named{15, "ppp"}, Named{16, " pp"}, Named{31, " pp"},
          Named{32, "  p"}, Named{48, " mp"}, Named{64, " mf"}, Named{80, "  f"}, Named{96, " ff"},
          Named{111, " ff"}, Named{112, "fff"}, Named{127, "fff"}})
        EXPECT_STREQ(dynamic_name(c.number), c.name) << c.number;
}

TEST(EventColumns, SwitchControllersShowOnAndOffFrom64To89) {
    struct Case {
        int controller, value;
        const char* tag;
    };
    // Controllers 63 and 90 lie just outside the switches and show Val even at 127. Inside the
    // range the value decides: 63 is Off, 64 is On.
    for (const Case c : {Case{63, 127, "Val"}, Case{64, 63, "Off"}, Case{64, 64, " On"},
                         Case{89, 0, "Off"}, Case{89, 100, " On"}, Case{90, 127, "Val"}}) {
        set_rows(
            {{0, 0xB0, static_cast<std::uint8_t>(c.controller), static_cast<std::uint8_t>(c.value)},
             {0, 0xFC, 0, 0}});
        // The velocity text is three digits, two blanks and a three-letter tag, so the tag starts
        // at index 5.
        EXPECT_EQ(std::string(texts(1).velocity).substr(5), c.tag)
            << c.controller << " " << c.value;
    }
}

TEST(EventColumns, TimesAndDurationsFollowTheSignatureAndAreCutToWidth) {
    // 3/8: 60 clocks a beat, 180 a measure
    set_rows({{0, 0x90, 60, 64},
              {359, 0x90, 61, 64},
              {359, 0xF9, 0, 0},
              {1800000, 0x90, 62, 64},          // measure 10 001: five digits cut to the 17 columns
              {1800000 + 123456, 0x80, 62, 0},  // a six-digit duration loses its arrow
              {0, 0xFC, 0, 0}},
             3, 8);
    EXPECT_STREQ(texts(1).time, "   1     1      0");
    // 359 = 180 + 2 x 60 + 59: the last clock of measure 2.
    EXPECT_STREQ(texts(2).time, "   2     3     59");
    // A measure end shows time / measure length with no 1 added: 359 / 180 gives 1, although the
    // note at the same clock is in measure 2.
    EXPECT_STREQ(texts(3).time, "   1             ");
    // Measure, beat and clock take 4 + 6 + 7 columns. A fifth digit in the measure pushes the rest
    // one to the right, and the clock's only digit falls off the end.
    EXPECT_STREQ(texts(4).time, "10001     1      ");
    // Five columns of digits, a blank and the arrow make seven; the sixth digit moves the blank
    // into the arrow's place.
    EXPECT_STREQ(texts(4).duration, "123456 ");
    // two note-ons of one pitch on different channels: the first runs to the first note-off
    set_rows({{0, 0x90, 60, 64},
              {10, 0x91, 60, 64},
              {30, 0x81, 60, 0},
              {50, 0x80, 60, 0},
              {60, 0xFC, 0, 0}});
    // The note-off on channel 2 at 30 ends both notes, as only the pitch is compared: 30 - 0 = 30
    // here and 30 - 10 = 20 for the second. The one at 50 is not used.
    EXPECT_STREQ(texts(1).duration, "   30 \x19");
    EXPECT_STREQ(texts(2).duration, "   20 \x19");
}

TEST(EventColumns, ANoteAtTheEndOfAFullListRunsToItsNoteOffBeyondIt) {
    // 2197 aftertouch events, then two notes whose note-offs come after the list's 2199 rows
    std::uint8_t stream[STREAM_SIZE] = {};
    int at = 0;
    // Each event is a timing byte of 1, the status 0xD0 and one data byte, so the last of the 2197
    // is at clock 2197.
    for (int k = 0; k < EVENT_LIST_SIZE - 3; ++k)
        for (const std::uint8_t b : {std::uint8_t{1}, std::uint8_t{0xD0}, std::uint8_t{0}})
            stream[at++] = b;
    for (const std::uint8_t b :
         {0x05, 0x90, 60, 64, 0x00, 0x90, 62, 64, 0x10, 0x80, 60, 0, 0x00, 0x90, 62, 0, 0x00, 0xFC})
        stream[at++] = b;
    ASSERT_EQ(stream_to_list(list, stream, 4, 4), LOAD_FULL);
    // Both notes start at 2202 and fill the last two rows before the end row. Their note-offs at
    // 2218, the second written as a note-on with velocity 0, find no room and go to the held rows.
    ASSERT_EQ(list.heldCount, 2);
    // 2218 - 2202 = 16, so the search for a note-off goes on from the end row into the held rows.
    EXPECT_STREQ(texts(EVENT_LIST_SIZE - 2).duration, "   16 \x19");
    EXPECT_STREQ(texts(EVENT_LIST_SIZE - 1).duration, "   16 \x19");
    // a note-off held for another note leaves the note without a duration
    list.held[0].data1 = 61;
    EXPECT_STREQ(texts(EVENT_LIST_SIZE - 2).duration, "      \x19");
}
