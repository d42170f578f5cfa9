// syncutil itself with the sync box, through its menus: what Send Map, Start Writing and Stop
// Writing put on MIDI OUT, Get Map of the box's largest map, and the replies that go wrong. The
// map after each exchange is read back from a file the user saves, byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"
#include "scenario/testing/trace_reader.h"

namespace {

using vantor::testing::run_scenario;
using vantor::testing::ScenarioResult;

// Past the title box and the card's info box.
const std::string START = "at 100 key Space\nat 300 key Space\n";

// The File menu's Save under NAME from time MS on (the status box stays a second), then the
// menu closed and the program quit.
std::string save_and_quit(int ms, const std::string& name) {
    std::ostringstream s;
    s << "at " << ms << " key Esc\n"
      << "at " << ms + 100 << " key F2\n"
      << "at " << ms + 200 << " key S\n"
      << "at " << ms + 300 << " type " << name << "\n"
      << "at " << ms + 400 << " key Enter\n"
      << "at " << ms + 2000 << " key Esc\n"
      << "at " << ms + 2100 << " key Alt-X\n"
      << "at " << ms + 2200 << " key Enter\n";
    return s.str();
}

std::string bytes_of(const std::vector<int>& values) {
    return std::string(values.begin(), values.end());
}

// A tempo map message with `entries` entries at locations 0, 4, 8, ... and tempi 40 + i % 200,
// its end entry at 16383 with "Continue".
std::vector<int> tempo_map(unsigned entries) {
    std::vector<int> m = {0xF0, 0x00, 0x00, 0x2F, 0x02, 0x20, 0x00, 0x1E, 0x60, 0x00};
    for (unsigned i = 0; i < entries; ++i) {
        const unsigned location = 4 * i, tempo = 40 + i % 200;
        m.insert(m.end(), {static_cast<int>(location & 0x7F), static_cast<int>(location >> 7),
                           static_cast<int>(tempo & 0x0F), static_cast<int>(tempo >> 4)});
    }
    m.insert(m.end(), {0x7F, 0x7F, 0x0B, 0xF7});
    return m;
}

std::string hex_line(const std::vector<int>& bytes) {
    std::string out;
    char b[4];
    for (int v : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", v);
        out += b;
    }
    return out;
}

const std::vector<int> DEFAULT_HEAD = {
    0x44, 0xF0, 0x7F, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7,
    0xFE, 0xF0, 0x7E, 0x00, 0x04, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7, 0xFE};

const std::vector<int> DEFAULT_TEMPO_MAP = {0xF0, 0x00, 0x00, 0x2F, 0x02, 0x20, 0x00, 0x1E, 0x60,
                                            0x00, 0x00, 0x00, 0x0C, 0x03, 0x7F, 0x7F, 0x0B, 0xF7};

std::string map_file_of(const std::vector<int>& tempoMapMessage) {
    std::vector<int> file = DEFAULT_HEAD;
    file.insert(file.end(), tempoMapMessage.begin(), tempoMapMessage.end());
    file.insert(file.end(), {0xFE, 0xFF});
    return bytes_of(file);
}

std::vector<std::string> midi_out_bursts(const ScenarioResult& run) {
    std::vector<std::string> bursts;
    std::istringstream in(run.trace("midi-out.txt"));
    for (std::string line; std::getline(in, line);)
        bursts.push_back(line.substr(line.find(' ') + 1));
    return bursts;
}

bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

TEST(SyncutilWithTheBox, SendingPutsExactlyTheStoredMessagesOnMidiOut) {
    // Song Map, Send Map; SMPTE, Start Writing; SMPTE, Stop Writing.
    const std::string script = "syncbox box.txt\n" + START +
                               "at 500 key F3\nat 600 key M\nat 1800 key Esc\n"
                               "at 1900 key F4\nat 2000 key W\nat 3200 key Esc\n"
                               "at 3300 key F4\nat 3400 key p\nat 4600 key Esc\n"
                               "at 4700 key Alt-X\nat 4800 key Enter\n";
    const ScenarioResult run = run_scenario("syncutil", script);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(midi_out_bursts(run),
              (std::vector<std::string>{"F0 00 00 2F 02 20 00 1E 60 00 00 00 0C 03 7F 7F 0B F7",
                                        "F0 7E 00 04 00 00 60 00 00 00 00 00 00 F7",
                                        "F0 7E 00 04 04 00 F7"}));
    // The box took the map and the offset.
    const std::string box = run.file("box.txt");
    EXPECT_TRUE(shows(box, "\nF0 7E 00 04 00 00 60 00 00 00 00 00 00 F7\n")) << box;
    EXPECT_TRUE(shows(box, "\nF0 00 00 2F 02 20 00 1E 60 00 00 00 0C 03 7F 7F 0B F7\n")) << box;
}

TEST(SyncutilWithTheBox, GetMapFetchesTheLargestMapWhole) {
    const std::vector<int> boxMap = tempo_map(382);
    const std::string script = "syncbox box.txt\n" + START +
                               "at 500 key F3\nat 600 key G\n"
                               "at 3000 key Esc\nat 3100 key e\nat 3200 key End\nat 3300 screen\n" +
                               save_and_quit(3400, "BOX");
    const ScenarioResult run =
        run_scenario("syncutil", script, {}, {{"box.txt", hex_line(boxMap) + "\n"}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(midi_out_bursts(run), (std::vector<std::string>{"F0 00 00 2F 01 F7"}));
    EXPECT_TRUE(shows(run.screen(1), "383       1023:03:3        Continue")) << run.screen(1);
    const std::string saved = run.file("BOX.MAP");
    EXPECT_EQ(saved.size(), 1576u);
    EXPECT_EQ(saved, map_file_of(boxMap));
}

TEST(SyncutilWithoutAnswer, GetMapTimesOutAfterMoreThanSixtyTicksAndKeepsTheMap) {
    // G at 600 ms: the request settles for 18 ticks (about 989 ms), then listening begins and
    // runs out once more than 60 ticks (3296 ms) have passed.
    const std::string script = START +
                               "at 500 key F3\nat 600 key G\n"
                               "at 4800 screen\nat 5100 screen\n" +
                               save_and_quit(5200, "KEPT");
    const ScenarioResult run = run_scenario("syncutil", script);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(shows(run.screen(1), "Receiving Tempo Map Message thru MIDI")) << run.screen(1);
    EXPECT_FALSE(shows(run.screen(1), "TIMEOUT"));
    EXPECT_TRUE(shows(run.screen(2), "TIMEOUT: No response to dump request")) << run.screen(2);
    EXPECT_FALSE(shows(run.screen(2), "Clear map"));
    EXPECT_EQ(run.file("KEPT.MAP"), map_file_of(DEFAULT_TEMPO_MAP));
}

TEST(SyncutilWithoutAnswer, AReplyCutShortAsksToClearAndLeavesTheMapUncorrupted) {
    // Fifteen bytes of a map during the settle second, then nothing: the error box (a key),
    // the clear-map question answered N, and the map saved as it was before Get Map.
    const std::string script = START +
                               "at 500 key F3\nat 600 key G\n"
                               "at 900 midi F0 00 00 2F 02 21 02 03 04 05 00 00 08 07 00\n"
                               "at 5100 screen\nat 5200 key Space\nat 5300 screen\n"
                               "at 5400 key N\n" +
                               save_and_quit(5500, "KEPT");
    const ScenarioResult run = run_scenario("syncutil", script);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(shows(run.screen(1), "TIMEOUT: Incomplete dump request (please clear map)"))
        << run.screen(1);
    EXPECT_TRUE(shows(run.screen(2), "Clear map: Are you sure? N")) << run.screen(2);
    EXPECT_EQ(run.file("KEPT.MAP"), map_file_of(DEFAULT_TEMPO_MAP));
}

}  // namespace
