// The trace reader against what the trace writer produces and against hand-written lines.
#include "scenario/testing/trace_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "scenario/testing/scenario_run.h"

#include "scenario/trace.h"

namespace {

using namespace vantor::testing;

TEST(TraceReader, CardLinesKeepTimeKindAndByte) {
    const auto card = read_card("12.345 cmd 3F\n12.360 ack\n13.000 put 0A\n14.125 get FE\n");
    ASSERT_EQ(card.size(), 4u);
    EXPECT_DOUBLE_EQ(card[0].ms, 12.345);
    EXPECT_EQ(card[0].what, "cmd");
    EXPECT_EQ(card[0].value, 0x3F);
    // An ack carries no byte. The value -1 says so and stays distinct from a real byte 00; hex()
    // then gives an empty text.
    EXPECT_EQ(card[1].value, -1);
    EXPECT_EQ(card[1].hex(), "");
    EXPECT_EQ(card[2].hex(), "0A");  // two digits, as written
    EXPECT_EQ(card[3].value, 0xFE);
    // text() gives the line back without its stamp.
    std::vector<std::string> texts;
    for (const auto& e : card) texts.push_back(e.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"cmd 3F", "ack", "put 0A", "get FE"}));
}

TEST(TraceReader, MidiBurstsAndTheirBytesOneByteTimeApart) {
    const auto bursts = read_midi_out("100.000 90 3C 40\n200.500 F8\n");
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_DOUBLE_EQ(bursts[1].ms, 200.5);
    EXPECT_EQ(bursts[0].bytes, (std::vector<int>{0x90, 0x3C, 0x40}));
    EXPECT_EQ(midi_values(bursts), (std::vector<int>{0x90, 0x3C, 0x40, 0xF8}));
    const auto bytes = midi_bytes(bursts);
    ASSERT_EQ(bytes.size(), 4u);
    // A MIDI byte takes 0.32 ms on the wire (10 bits at 31250 baud). The trace stamps only the
    // first byte of a burst, so the others are placed 0.32 ms apart; F8 opens a burst and keeps
    // its own stamp.
    const double times[] = {100.0, 100.32, 100.64, 200.5};
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_DOUBLE_EQ(bytes[i].ms, times[i]) << i;
    EXPECT_EQ(bytes[2].value, 0x40);
}

TEST(TraceReader, MetronomeAccentsAndClicks) {
    const auto c = read_metronome("0.000 accent\n600.000 click\n1200.500 click\n");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(c[0].accent);
    EXPECT_FALSE(c[1].accent);
    EXPECT_DOUBLE_EQ(c[2].ms, 1200.5);
}

// Empty text gives no entries rather than an error, and a Screen made from it reports itself
// incomplete.
TEST(TraceReader, MissingFilesReadAsNothing) {
    EXPECT_TRUE(read_card("").empty());
    EXPECT_TRUE(read_midi_out("").empty());
    EXPECT_TRUE(read_metronome("").empty());
    EXPECT_FALSE(Screen("", "").complete());
}

// A screen written by the trace writer reads back cell for cell: code page 437 characters
// above 0x7F come back as the characters they show, attributes as written.
TEST(TraceReader, ScreenReadsBackWhatTheWriterWrote) {
    // 80 columns by 25 rows, row after row, with the attribute in the high byte and the character
    // in the low byte.
    std::array<std::uint16_t, 2000> cells{};
    cells.fill(0x1E20);  // blanks, yellow on blue
    // Columns and rows count from 1, as in Screen: (80, 25) is index 24 * 80 + 79 = 1999, the last
    // cell.
    const auto put = [&](int column, int row, std::uint8_t ch, std::uint8_t attr) {
        cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] =
            static_cast<std::uint16_t>(attr << 8 | ch);
    };
    put(1, 1, 0xC9, 0x13);  // top-left double corner
    put(2, 1, 'A', 0x74);
    put(80, 25, 0xDB, 0x8F);  // full block, blinking bright white
    const auto dir = std::filesystem::temp_directory_path() / "vantor-trace-reader-test";
    // write_screen opens its files but does not make the folder.
    std::filesystem::create_directories(dir);
    vantor::write_screen(dir, 1, cells);
    // The files are read in full here, so the folder can go before the checks, and a failing check
    // leaves nothing behind.
    const Screen s(read_text(dir / "screen-1.txt"), read_text(dir / "screen-1.attr"));
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(s.complete());
    EXPECT_EQ(s.text(1, 1, 3), U"\u2554A ");
    // ascii() shows the corner, which ASCII lacks, as a question mark.
    EXPECT_EQ(s.ascii(1, 1, 3), "?A ");
    EXPECT_EQ(s.text(80, 25, 1), U"\u2588");
    EXPECT_EQ(s.attr(1, 1), 0x13);
    EXPECT_EQ(s.attr(2, 1), 0x74);
    EXPECT_EQ(s.attr(3, 1), 0x1E);
    EXPECT_EQ(s.attr(80, 25), 0x8F);
    // Characters are counted, not bytes: the corner takes three bytes in UTF-8 but fills one cell.
    for (const auto& row : s.rows) EXPECT_EQ(row.size(), 80u);
}

}  // namespace
