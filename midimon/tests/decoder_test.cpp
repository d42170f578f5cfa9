// The decoder as a table of byte strings and the exact text they must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder.h"

namespace {

// One fresh decoder takes the whole string, so running status, an open System Exclusive and the
// blink flags carry from byte to byte but never from one case to the next.
std::string decode_all(const std::vector<std::uint8_t>& bytes) {
    MidiDecoder decoder;
    std::string shown;
    // Reused for every byte: one that shows nothing must still leave an empty string here, or the
    // preceding text would be added to the result again.
    char text[DECODER_TEXT_SIZE];
    for (std::uint8_t byte : bytes) {
        const int length = decode_byte(decoder, byte, text);
        // std::string stops at the first NUL, so equal lengths show that the text is terminated
        // exactly where the returned length says.
        EXPECT_EQ(length, static_cast<int>(std::string(text).size()));
        shown += text;
    }
    return shown;
}

struct DecodeCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::uint8_t> bytes;
    // The texts of all the bytes joined, with their line endings; it does not tell which byte
    // produced which part.
    std::string shown;
};

// Data bytes 3C and 40 show as 60 and 64, and channel nibble 0 shows as 1. These strings must stay
// above CASES, which copies them while the file's globals are initialized in order.
const std::string NOTE_ON_60 = "Note On            Channel  1    Note      60    Velocity  64\n";
const std::string NOTE_ON_62 = "Note On            Channel  1    Note      62    Velocity  64\n";
// The three blinking texts are each 14 characters and a carriage return, so the next one is
// written over the last and BLANK wipes out either.
const std::string CLOCK = "MIDI CLOCK    \r";
const std::string SENSING = "ACTIVE SENSING\r";
const std::string BLANK = "              \r";

// Two data bytes join as 7-bit halves, low half first. Song position 10 01 is 16 + 1 * 128 = 144;
// pitch bend is the same sum less 8192, so 01 40 gives 1 + 8192 - 8192 = 1 and 00 00 gives -8192.
// Time code splits its one byte by nibble: 35 is type 3, data 5.
const DecodeCase CASES[] = {
    {"note_on", {0x90, 0x3C, 0x40}, NOTE_ON_60},
    {"note_on_running_status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, NOTE_ON_60 + NOTE_ON_62},
    {"note_on_velocity_zero_stays_note_on",
     {0x9F, 0x3C, 0x00},
     "Note On            Channel 16    Note      60    Velocity   0\n"},
    {"note_off_widest_values",
     {0x8F, 0x00, 0x7F},
     "Note Off           Channel 16    Note       0    Velocity 127\n"},
    {"poly_aftertouch",
     {0xA2, 0x40, 0x10},
     "Poly Aftertouch    Channel  3    Note      64    Pressure  16\n"},
    {"controller_running_status",
     {0xB9, 0x07, 0x64, 0x0A, 0x00},
     "Controller         Channel 10    Type       7    Value    100\n"
     "Controller         Channel 10    Type      10    Value      0\n"},
    {"program_running_status",
     {0xC5, 0x0A, 0x7F},
     "Program            Channel  6    Number    10\n"
     "Program            Channel  6    Number   127\n"},
    {"mono_aftertouch", {0xDF, 0x05}, "Mono Aftertouch    Channel 16    Pressure   5\n"},
    {"pitch_bend_centre", {0xE5, 0x00, 0x40}, "Pitch Bend         Channel  6    Amount     0\n"},
    {"pitch_bend_lowest", {0xE0, 0x00, 0x00}, "Pitch Bend         Channel  1    Amount -8192\n"},
    {"pitch_bend_highest", {0xE0, 0x7F, 0x7F}, "Pitch Bend         Channel  1    Amount  8191\n"},
    {"pitch_bend_low_byte_first",
     {0xE0, 0x01, 0x40},
     "Pitch Bend         Channel  1    Amount     1\n"},
    {"sysex", {0xF0, 0x7E, 0x01, 0xF7}, "System Exclusive\n7E  01  \nEnd of Exclusive\n"},
    {"end_of_exclusive_alone", {0xF7}, "\nEnd of Exclusive\n"},
    // A status byte other than real time ends a System Exclusive cut short: its line is closed
    // and the new message shown as usual (a stray F7 after it is still shown).
    {"channel_status_ends_sysex",
     {0xF0, 0x01, 0x90, 0x3C, 0x40, 0xF7, 0x3E, 0x40},
     "System Exclusive\n01  \n" + NOTE_ON_60 + "\nEnd of Exclusive\n" + NOTE_ON_62},
    {"new_sysex_ends_the_one_cut_short",
     {0xF0, 0x01, 0xF0, 0x02, 0xF7},
     "System Exclusive\n01  \nSystem Exclusive\n02  \nEnd of Exclusive\n"},
    {"common_status_ends_sysex",
     {0xF0, 0x01, 0xF3, 0x05},
     "System Exclusive\n01  \nSong select, number 5\n"},
    {"undefined_status_ends_sysex", {0xF0, 0x01, 0xF4, 0x02}, "System Exclusive\n01  \n"},
    {"real_time_inside_sysex_does_not_end_it",
     {0xF0, 0x01, 0xF8, 0xFE, 0x02, 0xF7},
     "System Exclusive\n01  MIDI CLOCK    \rACTIVE SENSING\r02  \nEnd of Exclusive\n"},
    {"sysex_keeps_running_status",
     {0x90, 0x3C, 0x40, 0xF0, 0x00, 0xF7, 0x3E, 0x40},
     NOTE_ON_60 + "System Exclusive\n00  \nEnd of Exclusive\n" + NOTE_ON_62},
    {"time_code", {0xF1, 0x35}, "MIDI time code, Type 3, Data  5\n"},
    {"time_code_running_status",
     {0xF1, 0x7F, 0x0A},
     "MIDI time code, Type 7, Data  F\nMIDI time code, Type 0, Data  A\n"},
    {"song_position", {0xF2, 0x10, 0x01}, "Song position pointer at 144 beats\n"},
    {"song_position_running_status",
     {0xF2, 0x00, 0x00, 0x7F, 0x7F},
     "Song position pointer at 0 beats\nSong position pointer at 16383 beats\n"},
    {"song_select_running_status",
     {0xF3, 0x05, 0x06},
     "Song select, number 5\nSong select, number 6\n"},
    {"clock_blinks", {0xF8, 0xF8, 0xF8}, CLOCK + BLANK + CLOCK},
    {"sensing_blinks", {0xFE, 0xFE, 0xFE, 0xFE}, SENSING + BLANK + SENSING + BLANK},
    {"clock_and_sensing_toggle_apart", {0xF8, 0xFE, 0xF8, 0xFE}, CLOCK + SENSING + BLANK + BLANK},
    {"real_time_inside_a_message",
     {0x90, 0x3C, 0xF8, 0x40, 0xFA},
     CLOCK + NOTE_ON_60 + "MIDI Start    \n"},
    {"start_continue_stop", {0xFA, 0xFB, 0xFC}, "MIDI Start    \nMIDI Continue \nMIDI Stop     \n"},
    {"ignored_bytes_keep_running_status",
     {0x90, 0x3C, 0x40, 0xF4, 0xF5, 0xF6, 0xF9, 0xFD, 0xFF, 0x3E, 0x40},
     NOTE_ON_60 + NOTE_ON_62},
    {"ignored_bytes_inside_a_message", {0x90, 0x3C, 0xF6, 0xF9, 0xFD, 0xFF, 0x40}, NOTE_ON_60},
    {"data_before_any_status", {0x3C, 0x40, 0x00, 0x7F}, ""},
    {"data_then_status", {0x3C, 0x90, 0x3C, 0x40}, NOTE_ON_60},
    {"status_cut_short_by_another",
     {0x90, 0x3C, 0x80, 0x3C, 0x00},
     "Note Off           Channel  1    Note      60    Velocity   0\n"},
    {"channel_status_replaces_time_code", {0xF1, 0x90, 0x3C, 0x40}, NOTE_ON_60},
    {"undefined_status_is_not_kept", {0xF4, 0x3C}, ""},
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, ShowsExactly) { EXPECT_EQ(decode_all(GetParam().bytes), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Bytes, DecodeTable, ::testing::ValuesIn(CASES),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Every byte value in every state must stay inside the message buffer and the text buffer.
TEST(Decoder, AnyByteAfterAnyByteStaysInBounds) {
    // Two free bytes bring the decoder into its different states, and three data bytes then push
    // on from there. No message takes more than two data bytes, so the third goes past the end of
    // a full one: after 00 90, two of them complete a Note On and the last begins another by
    // running status.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            MidiDecoder decoder;
            char text[DECODER_TEXT_SIZE];
            for (int byte : {first, second, 0x7F, 0x7F, 0x7F}) {
                const int length = decode_byte(decoder, static_cast<std::uint8_t>(byte), text);
                ASSERT_GE(length, 0);
                // Strictly less, because the terminating NUL needs a place too: 95 characters at
                // most. A failed ASSERT leaves the whole test, so one bad pair does not repeat for
                // the rest.
                ASSERT_LT(length, DECODER_TEXT_SIZE);
                // The count includes the status byte but needed does not, so a complete message
                // would be one over. For a Note On, needed is 2: the count may rest at 1 or 2, and
                // the byte that makes it 3 must have brought it down again before the call
                // returns. Without a status nothing may be collected at all.
                ASSERT_LE(decoder.count, decoder.needed == 0 ? 0 : decoder.needed);
            }
        }
    }
}

}  // namespace
