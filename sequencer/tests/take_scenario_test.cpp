// The ways a take ends: Esc before it starts, replace and retake at the save prompt, a full
// record buffer and a measure too long for the room left; and a machine without the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "scenario_helpers.h"

namespace {

using namespace seqtest;
using vantor::testing::run_scenario;
using Bytes = std::vector<int>;

std::vector<int> commands_between(const std::vector<CardExchange>& lines, double from, double to) {
    std::vector<int> out;
    for (const auto& l : lines)
        if (l.what == "cmd" && l.ms >= from && l.ms < to) out.push_back(l.value);
    return out;
}

void expect_text(const Screen& s, int column, int row, const std::string& text) {
    EXPECT_EQ(s.ascii(column, row, static_cast<int>(text.size())), text)
        << "row " << row << " column " << column;
}

// `pairs` note numbers with velocity 0 after one note-on, as one burst of running status.
std::string running_status_burst(double at, int pairs) {
    std::ostringstream s;
    s << "at " << at << " midi 90 3C 40";
    for (int i = 0; i < pairs; ++i) s << " 3C 00";
    s << '\n';
    return s.str();
}

}  // namespace

TEST(Take, EscAtRecordReadyLeavesWithNothingRecordedAndNoStop) {
    struct Case {
        const char* machine;
        int normal, highlight;
    };
    for (const Case c : {Case{"", 0x1E, 0x1F}, Case{"video mono\n", 0x07, 0x0F}}) {
        const auto run = run_scenario("sequencer", std::string(c.machine) + R"(at 100 key R
at 150 screen
at 200 key Esc
at 300 screen
)");
        const Screen ready(run, 1);
        ASSERT_TRUE(ready.complete());
        expect_text(ready, 7, 23, "RECORD READY...Press SpaceBar to Start! ");
        EXPECT_EQ(ready.attr(7, 23), c.normal);
        EXPECT_EQ(ready.attr(27, 23), c.normal);
        for (int col = 28; col < 36; ++col) EXPECT_EQ(ready.attr(col, 23), c.highlight) << col;
        EXPECT_EQ(ready.attr(36, 23), c.normal);
        expect_text(ready, 52, 5, "RECORD");

        const Screen back(run, 2);
        expect_text(back, 52, 5, "PLAY  ");
        expect_text(back, 7, 23, std::string(69, ' '));
        const auto lines = card_exchanges(run);
        EXPECT_EQ(commands_between(lines, 100, 1e9), (std::vector<int>{0xEC, 0xB8}));
    }
}

TEST(Take, ReplaceAndRetakeAtTheSavePrompt) {
    const auto run = run_scenario("sequencer", R"(at 100 key R
at 200 key Space
at 4000 midi 90 3C 40
at 4500 midi 80 3C 00
at 5000 key Space
at 9100 key 1
at 9300 key R
at 9400 key Space
at 13600 midi 90 40 50 40 00
at 14000 key Space
at 20000 key 1
at 20100 screen
at 20200 key N
at 20300 screen
at 20400 key R
at 20500 screen
at 20600 key Space
at 24500 midi 90 41 50
at 24700 midi 80 41 00
at 25000 key Space
at 30000 key 1
at 30100 key Y
at 30200 screen
)");
    const Screen replace(run, 1);
    ASSERT_TRUE(replace.complete());
    expect_text(replace, 7, 23,
                " SAVE RECORDING to which TRACK  (1 - 4) __? 1  ");  // the digit at column 51
    expect_text(replace, 54, 23, "REPLACE TRACK?  (Y/N)");
    EXPECT_EQ(replace.attr(71, 23), 0x1F);
    EXPECT_EQ(replace.attr(72, 23), 0x1E);
    EXPECT_EQ(replace.attr(73, 23), 0x1F);
    expect_text(replace, 75, 23, " ");
    // the old track is untouched while the question is open
    expect_text(replace, 72, 13, "   12");

    const Screen again(run, 2);
    expect_text(again, 7, 23, " SAVE RECORDING to which TRACK  (1 - 4) __?       Retake   <Esc>");
    expect_text(again, 72, 13, "   12");

    const Screen retake(run, 3);
    expect_text(retake, 7, 23, "RECORD READY...Press SpaceBar to Start! ");
    const auto lines = card_exchanges(run);
    // the retake starts over: active tracks and cleared counters, then a new count-down
    EXPECT_EQ(commands_between(lines, 20400, 20600), (std::vector<int>{0xEC, 0xB8}));
    EXPECT_EQ(commands_between(lines, 20600, 20700), (std::vector<int>{0x34, 0x95}));

    // the retake replaced track 1: its note-on and note-off, 260 clocks to the measure end as
    // an overflow and a timing byte, and the data end
    const Screen saved(run, 4);
    expect_text(saved, 34, 13, "ON");
    expect_text(saved, 65, 13, "   1      13");
    expect_text(saved, 65, 14, "  --      --");
}

TEST(Take, FullBufferStopsAtTheMeasureEndAndSaysSo) {
    // about 7600 bytes in the first measure: over the full mark when its end comes
    std::string script = "at 100 key R\nat 200 key Space\n";
    script += running_status_burst(3300, 1900);
    script += "at 7000 screen\nat 7100 key Esc\nat 7200 screen\nat 7300 key 1\nat 7400 screen\n";
    const auto run = run_scenario("sequencer", script);
    const auto lines = card_exchanges(run);
    const double start = command_time(lines, 0x2A);
    const double stop = command_time(lines, 0x15);
    ASSERT_GT(start, 0);
    // stopped at once at the first measure end, with no space bar pressed
    EXPECT_GT(stop, start + 2400);
    EXPECT_LT(stop, start + 2401);
    EXPECT_NE(run.err.find('\a'), std::string::npos);  // the bell

    const Screen full(run, 1);
    ASSERT_TRUE(full.complete());
    expect_text(full, 7, 23, " RECORD BUFFER FULL...Recording Stopped!   <Esc> ");
    EXPECT_EQ(full.attr(7, 23), 0xE1);
    EXPECT_EQ(full.attr(55, 23), 0xE1);
    const Screen prompt(run, 2);
    expect_text(prompt, 7, 23, " SAVE RECORDING to which TRACK  (1 - 4) __?");
    const Screen saved(run, 3);
    expect_text(saved, 65, 13, "   1");
    const int bytes = std::stoi(saved.ascii(72, 13, 5));
    EXPECT_GT(bytes, 7200);
    EXPECT_LE(bytes, 8400);
}

TEST(Take, MeasurePastTheBufferEndIsCutWellFormed) {
    // about 9200 bytes in the first measure: more than the buffer holds
    std::string script = "at 100 key R\nat 200 key Space\n";
    script += running_status_burst(3300, 2300);
    script += "at 7000 screen\nat 7100 key Esc\nat 7300 key 1\nat 7400 screen\nat 7500 key P\nat "
              "12000 screen\n";
    const auto run = run_scenario("sequencer", script);
    const auto lines = card_exchanges(run);
    const double start = command_time(lines, 0x2A);
    const double stop = command_time(lines, 0x15);
    ASSERT_GT(start, 0);
    // the take stops as soon as the buffer is full, inside its first measure
    EXPECT_LT(stop, start + 2400);
    expect_text(Screen(run, 1), 7, 23, " RECORD BUFFER FULL...Recording Stopped!   <Esc> ");

    const Screen saved(run, 2);
    expect_text(saved, 65, 13, "  --");  // no measure end fitted
    const int bytes = std::stoi(saved.ascii(72, 13, 5));
    EXPECT_GT(bytes, 8390);
    EXPECT_LE(bytes, 8400);

    // played back, the stream walks item by item to its one data end
    const double play = command_time(lines, 0x0A);
    ASSERT_GT(play, 0);
    int handed = 0;
    int dataEnds = 0;
    std::vector<Bytes> items;
    bool inItem = false;
    for (const auto& l : lines) {
        if (l.ms < play) continue;
        if (l.what == "get") {
            inItem = l.value == 0xF0;
            if (inItem) items.emplace_back();
        } else if (l.what == "put" && inItem) {
            items.back().push_back(l.value);
        }
    }
    for (const auto& item : items) {
        handed += static_cast<int>(item.size());
        if (item.size() == 2 && item[1] == 0xFC) ++dataEnds;
        const bool wellFormed = item == Bytes{0xF8} ||
                                (item.size() == 4 && item[1] >= 0x80 && item[1] <= 0xEF) ||
                                (item.size() == 2 && item[1] == 0xFC);
        EXPECT_TRUE(wellFormed) << item.size();
    }
    EXPECT_EQ(dataEnds, 1);
    EXPECT_EQ(handed, bytes);
    EXPECT_EQ(items.back(), (Bytes{0x00, 0xFC}));
}

TEST(Take, NoCardAnsweringEndsTheProgramWithOneLine) {
    struct Case {
        const char* what;
        const char* machine;
    };
    const Case cases[] = {
        {"no card at 330", "card 300 irq 5 version 15 revision 10\n"},
        {"a card that never acknowledges", "card 330 mute\n"},
    };
    for (const auto& c : cases) {
        const auto run = run_scenario(
            "sequencer", std::string(c.machine) + "at 5000 key Esc\nat 5100 key Y\n", {}, {}, 30);
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_NE(
            run.err.find(
                "sequencer: no MPU-401 card answers at MPU_Base_Address=330h, MPU_IRQ_Number=2\n"),
            std::string::npos)
            << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.what;
    }
}

TEST(Take, SameTakeOnAnXtAndWithAnotherDeviceOnTheLine) {
    struct Case {
        const char* what;
        const char* machine;
    };
    const Case cases[] = {
        {"an AT: the card's line 2 arrives as IRQ 9", ""},
        {"an XT with one controller", "pic single\n"},
        {"another device raising line 2 with nothing to read", "irqnoise 2 every 3\n"},
    };
    for (const auto& c : cases) {
        const auto run = run_scenario("sequencer", std::string(c.machine) + R"(at 100 key R
at 200 key Space
at 4000 midi 90 3C 40
at 4500 midi 80 3C 00
at 5000 key Space
at 9100 key 1
at 9200 screen
)");
        const Screen saved(run, 1);
        ASSERT_TRUE(saved.complete()) << c.what;
        expect_text(saved, 34, 13, "ON");
        EXPECT_EQ(saved.ascii(65, 13, 12), "   1      12") << c.what;
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(saved.ascii(1, row, 80).find("Unknown"), std::string::npos)
                << c.what << " row " << row;
    }
}
