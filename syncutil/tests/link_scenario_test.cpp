// The sync-box link on scripted machines in virtual time, driven by the link probe: the bytes
// each message puts on MIDI OUT, maps fetched from the emulated sync box, and the replies that
// go wrong (none, cut short, noise around them, too long for the image).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"
#include "scenario/testing/trace_reader.h"

namespace {

using vantor::testing::run_scenario;
using vantor::testing::ScenarioResult;

ScenarioResult probe(const std::string& script, const std::vector<std::string>& steps,
                     const std::map<std::string, std::string>& files = {}) {
    return run_scenario("syncutil_link_probe", script, steps, files);
}

// One message box or result line of the probe: "TICK what text".
struct Shown {
    long tick = -1;
    std::string what;
    std::string text;
};
std::vector<Shown> shown(const ScenarioResult& run) {
    std::vector<Shown> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Shown s;
        if (!(words >> s.tick >> s.what)) continue;
        std::getline(words >> std::ws, s.text);
        lines.push_back(s);
    }
    return lines;
}
std::vector<std::string> boxes(const ScenarioResult& run) {
    std::vector<std::string> out;
    for (const Shown& s : shown(run)) out.push_back(s.what + (s.text.empty() ? "" : " " + s.text));
    return out;
}
const Shown* find_shown(const std::vector<Shown>& lines, const std::string& what,
                        const std::string& text = "") {
    for (const Shown& s : lines)
        if (s.what == what && (text.empty() || s.text == text)) return &s;
    return nullptr;
}

// The image line of the probe: "image MAPEND: HEX ...".
std::string image_line(const ScenarioResult& run, int n = 0) {
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("image ", 0) == 0 && n-- == 0) return line;
    return "";
}

std::string hex(const std::vector<int>& bytes) {
    std::string out;
    char b[4];
    for (int v : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", v);
        out += b;
    }
    return out;
}

// The bursts of MIDI OUT as hexadecimal text, times dropped.
std::vector<std::string> midi_out_bursts(const ScenarioResult& run) {
    std::vector<std::string> bursts;
    for (const vantor::testing::MidiBurst& burst : vantor::testing::midi_out(run))
        bursts.push_back(hex(burst.bytes));
    return bursts;
}

// The commands the program gave the card, in order.
std::vector<std::string> card_commands(const ScenarioResult& run) {
    std::vector<std::string> commands;
    for (const vantor::testing::CardExchange& e : vantor::testing::card_exchanges(run))
        if (e.what == "cmd") commands.push_back(e.hex());
    return commands;
}

// Offsets 0-31 of the default image: time signature, user bits, offset.
const std::string DEFAULT_HEAD = "44 F0 7F 00 01 02 00 00 00 00 00 00 00 00 00 F7 FE F0 7E 00 04 "
                                 "00 00 60 00 00 00 00 00 00 F7 FE";
const std::string DEFAULT_IMAGE =
    "image 50: " + DEFAULT_HEAD + " F0 00 00 2F 02 20 00 1E 60 00 00 00 0C 03 7F 7F 0B F7 FE FF";

// A tempo map message with `entries` entries at locations 0, 4, 8, ... and tempi 40 + i % 200,
// as the probe's `fill` makes them, its end entry at 16383 with "Continue".
std::string tempo_map(unsigned entries) {
    std::vector<int> m = {0xF0, 0x00, 0x00, 0x2F, 0x02, 0x20, 0x00, 0x1E, 0x60, 0x00};
    for (unsigned i = 0; i < entries; ++i) {
        const unsigned location = 4 * i, tempo = 40 + i % 200;
        m.insert(m.end(), {static_cast<int>(location & 0x7F), static_cast<int>(location >> 7),
                           static_cast<int>(tempo & 0x0F), static_cast<int>(tempo >> 4)});
    }
    m.insert(m.end(), {0x7F, 0x7F, 0x0B, 0xF7});
    return hex(m);
}

TEST(SyncLinkRun, EachItemPutsExactlyItsStoredMessageOnMidiOut) {
    const ScenarioResult run = probe("syncbox\n", {"open", "0", "send", "31", "send", "45", "send",
                                                   "46", "send", "42", "send", "99"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(midi_out_bursts(run),
              (std::vector<std::string>{"F0 00 00 2F 02 20 00 1E 60 00 00 00 0C 03 7F 7F 0B F7",
                                        "F0 7E 00 04 00 00 60 00 00 00 00 00 00 F7",
                                        "F0 7E 00 04 04 00 F7",
                                        "F0 7F 00 01 02 00 00 00 00 00 00 00 00 00 F7"}));
    EXPECT_EQ(boxes(run),
              (std::vector<std::string>{"info Using IRQ2 and Port 330 -- MPU ver:15 Rev:10",
                                        "status Sending current Tempo Map thru MIDI", "close",
                                        "status Sending Time Code Offset Message thru MIDI",
                                        "close", "status Sending System Stop Message thru MIDI",
                                        "close", "status Sending User Bit Message thru MIDI",
                                        "close", "error Unknown tag 99\\n"}));
    // Each send keeps the status box up for the settle second.
    const std::vector<Shown> lines = shown(run);
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2) {
        ASSERT_EQ(lines[i + 1].what, "close");
        EXPECT_GE(lines[i + 1].tick - lines[i].tick, 18) << lines[i].text;
        EXPECT_LE(lines[i + 1].tick - lines[i].tick, 19) << lines[i].text;
    }
    // The driver's two resets, the revision and version requests, THRU and UART mode; the
    // reset at the end.
    EXPECT_EQ(card_commands(run),
              (std::vector<std::string>{"FF", "FF", "AD", "AC", "88", "3F", "FF", "FF", "FF"}));
}

TEST(SyncLinkRun, GetMapFetchesTheBoxsMapIntoTheTempoMapMessageOnly) {
    const std::string boxMap = tempo_map(3);
    const ScenarioResult run =
        probe("syncbox box.txt\n", {"open", "0", "get", "image"}, {{"box.txt", boxMap + "\n"}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(midi_out_bursts(run), (std::vector<std::string>{"F0 00 00 2F 01 F7"}));
    EXPECT_EQ(image_line(run), "image 58: " + DEFAULT_HEAD + " " + boxMap + " FE FF");
    EXPECT_EQ(boxes(run), (std::vector<std::string>{
                              "info Using IRQ2 and Port 330 -- MPU ver:15 Rev:10",
                              "status Sending Dump Request Message thru MIDI", "close",
                              "status Receiving Tempo Map Message thru MIDI", "close", "redraw"}));
    EXPECT_NE(run.out.find("result 0"), std::string::npos);
}

TEST(SyncLinkRun, AMapOfThreeHundredEightyTwoEntriesGoesToTheBoxAndComesBackWhole) {
    // The reply (1542 bytes, about half a second on the wire) arrives while the request
    // settles: far more than the driver's 255-byte ring holds.
    const ScenarioResult run =
        probe("syncbox box.txt\n",
              {"open", "0", "fill", "382", "image", "send", "31", "default", "get", "image"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string sent = image_line(run, 0);
    ASSERT_EQ(sent.rfind("image 1574: ", 0), 0u) << sent.substr(0, 40);
    EXPECT_EQ(image_line(run, 1), sent);
    EXPECT_NE(run.out.find("result 0"), std::string::npos);
    // The box keeps what it was sent.
    EXPECT_NE(run.file("box.txt").find(tempo_map(382) + "\n"), std::string::npos);
}

TEST(SyncLinkRun, NoAnswerTimesOutAfterMoreThanSixtyTicksAndKeepsTheMap) {
    const ScenarioResult run = probe("", {"open", "0", "fill", "2", "get", "image"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<Shown> lines = shown(run);
    const Shown* listening = find_shown(lines, "status", "Receiving Tempo Map Message thru MIDI");
    const Shown* timeout = find_shown(lines, "error", "TIMEOUT: No response to dump request");
    ASSERT_TRUE(listening && timeout) << run.out;
    EXPECT_EQ(timeout->tick - listening->tick, 61);
    EXPECT_EQ(find_shown(lines, "ask-clear"), nullptr);
    EXPECT_EQ(find_shown(lines, "redraw"), nullptr);
    EXPECT_EQ(image_line(run), "image 54: " + DEFAULT_HEAD + " " + tempo_map(2) + " FE FF");
    EXPECT_NE(run.out.find("result 1"), std::string::npos);
}

TEST(SyncLinkRun, AReplyCutShortReportsAndLeavesTheMapUncorrupted) {
    // The first bytes of a map arrive while the request settles; the rest never comes.
    const std::string script = "at 600 midi F0 00 00 2F 02 21 02 03 04 05 00 00 08 07 00\n";
    const ScenarioResult run = probe(script, {"open", "0", "get", "image"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::string> shownBoxes = boxes(run);
    const std::vector<std::string> tail(shownBoxes.end() - 5, shownBoxes.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"status Receiving Tempo Map Message thru MIDI", "close",
                                        "error TIMEOUT: Incomplete dump request (please clear map)",
                                        "ask-clear", "redraw"}))
        << run.out;
    EXPECT_EQ(image_line(run), DEFAULT_IMAGE);
    EXPECT_NE(run.out.find("result 2"), std::string::npos);
}

TEST(SyncLinkRun, AReplyCutOffByANoteIsIncompleteAndLeavesTheMapUncorrupted) {
    // A keyboard merged into MIDI IN plays a note in the middle of the reply, and the rest of
    // the reply is lost: what came is no map, and the note's bytes are none of its entries.
    const std::string script = "at 600 midi F0 00 00 2F 02 21 02 03 04 05 90 3C 40 08 07 F7\n";
    const ScenarioResult run = probe(script, {"open", "0", "get", "image"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::string> shownBoxes = boxes(run);
    const std::vector<std::string> tail(shownBoxes.end() - 5, shownBoxes.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"status Receiving Tempo Map Message thru MIDI", "close",
                                        "error TIMEOUT: Incomplete dump request (please clear map)",
                                        "ask-clear", "redraw"}))
        << run.out;
    EXPECT_EQ(image_line(run), DEFAULT_IMAGE);
    EXPECT_NE(run.out.find("result 2"), std::string::npos);
}

TEST(SyncLinkRun, NoiseBeforeTheReplyAndRealTimeBytesInsideItLeaveNoTrace) {
    const std::string reply = "F0 00 00 2F 02 21 02 03 04 05 00 00 08 07 7F 7F 0C F7";
    // Clocks, active sensing, a note and a stray F7 before it; clocks and a start inside.
    const std::string script =
        "at 300 midi F8 FE 90 3C 40 F7 F8\n"
        "at 600 midi F0 00 00 2F F8 02 21 02 03 04 05 FA 00 00 08 07 F8 7F 7F 0C F8 F7 F8\n";
    const ScenarioResult run = probe(script, {"open", "0", "get", "image"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(image_line(run), "image 50: " + DEFAULT_HEAD + " " + reply + " FE FF");
    EXPECT_NE(run.out.find("result 0"), std::string::npos);
}

TEST(SyncLinkRun, AReplyTooLongForTheImageIsRefusedAndTheMapKept) {
    // 4100 bytes: more than the 4062 the image holds after offset 32.
    std::string longReply = "F0";
    for (int i = 0; i < 4098; ++i) longReply += " 01";
    longReply += " F7";
    const ScenarioResult run =
        probe("at 600 midi " + longReply + "\n", {"open", "0", "get", "image"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("error Dump reply too long for the map - map kept"), std::string::npos)
        << run.out;
    EXPECT_EQ(image_line(run), DEFAULT_IMAGE);
}

TEST(SyncLinkRun, AnEndedReplyThatIsNoWholeTempoMapIsRefusedAndTheMapKept) {
    struct Case {
        const char* name;
        std::string reply;
        std::string error;
    } cases[] = {
        {"only a head", "F0 00 00 2F 02 F7", "Dump reply too short for a tempo map - map kept"},
        {"a byte lost in an entry", "F0 00 00 2F 02 21 02 03 04 05 00 00 08 7F 7F 0C F7",
         "Dump reply damaged (tempo entries cut) - map kept"},
    };
    for (const Case& c : cases) {
        const ScenarioResult run =
            probe("at 600 midi " + c.reply + "\n", {"open", "0", "get", "image"});
        ASSERT_EQ(run.exitStatus, 0) << c.name << run.err;
        EXPECT_NE(run.out.find("error " + c.error), std::string::npos) << c.name << run.out;
        EXPECT_EQ(find_shown(shown(run), "redraw"), nullptr) << c.name;
        EXPECT_EQ(image_line(run), DEFAULT_IMAGE) << c.name;
    }
}

TEST(SyncLinkRun, OpeningFailuresEndThroughTheFatalExit) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> steps;
        std::vector<std::string> boxes;
        bool cardAtPort = true;
    } cases[] = {
        {"no card",
         "card 300 irq 2 version 15 revision 10\n",
         {"open", "0"},
         {"error MPU failed to initialize!", "fatal MPU error"},
         false},
        {"no interrupt line",
         "card 330 irq 0 version 15 revision 10\n",
         {"open", "0"},
         {"error MPU found but no interrupts detected.", "fatal MPU error"}},
        {"another port",
         "card 300 irq 5 version 15 revision 10\n",
         {"open", "300"},
         {"info Using IRQ5 and Port 300 -- MPU ver:15 Rev:10"}},
        {"no argument means 330",
         "",
         {"open"},
         {"info Using IRQ2 and Port 330 -- MPU ver:15 Rev:10"}},
    };
    for (const Case& c : cases) {
        const ScenarioResult run = probe(c.script, c.steps);
        EXPECT_EQ(run.exitStatus, 0) << c.name << run.err;
        EXPECT_EQ(boxes(run), c.boxes) << c.name;
        // Every way out leaves the card reset: its last command is the reset.
        if (c.cardAtPort) {
            const std::vector<std::string> commands = card_commands(run);
            ASSERT_FALSE(commands.empty()) << c.name;
            EXPECT_EQ(commands.back(), "FF") << c.name;
        }
    }
}

}  // namespace
