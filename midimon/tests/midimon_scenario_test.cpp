// midimon run whole on scripted machines: the start-up texts, the decoded lines, the echo
// at MIDI OUT, the address argument and the way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"
#include "scenario/testing/trace_reader.h"

namespace {

using vantor::testing::run_scenario;
using vantor::testing::ScenarioResult;

// The start-up takes about 66 ms of machine time (the drain after the reset is a full
// 65535-read wait), so scripts press the first key and send MIDI well after that.
const std::string PROMPT_KEY = "at 300 key Space\n";
const std::string END_KEY = "at 5000 key Space\n";

const std::string DEFAULT_HEAD = "\nThe MPU-401 is on interrupt 2\n"
                                 "\nMPU-401 version is 15, revision 10.\n\n"
                                 "\nHit any key to view MIDI IN . . ."
                                 "\n\n";

const std::string FAILED = "\nThe MPU-401 failed to initialize!\n"
                           "\nPlease turn off your computer to reset the MPU.\n\n";

// Every byte of midi-out.txt in order, times dropped.
std::vector<int> midi_out_bytes(const ScenarioResult& run) {
    return vantor::testing::midi_values(vantor::testing::midi_out(run));
}

// The card.txt lines without their times ("cmd FF", "ack", "get 15", ...).
std::vector<std::string> untimed_exchanges(const ScenarioResult& run) {
    std::vector<std::string> exchanges;
    for (const auto& e : vantor::testing::card_exchanges(run)) exchanges.push_back(e.text());
    return exchanges;
}

// ---- the decoded lines ---------------------------------------------------------------------------

// Every kind of message decoded: tests/scenarios/decodes_every_kind_of_message.

// A long System Exclusive dump in one burst, running status across bursts, and real-time
// bytes in the middle of everything.
TEST(MidimonRun, DumpAndRunningStatusAcrossBursts) {
    std::string dump = "at 400 midi F0";
    std::string hexShown;
    for (int i = 0; i < 600; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", i % 128);
        dump += std::string(" ") + hex;
        hexShown += std::string(hex) + "  ";
        if (i % 50 == 0) dump += " F8";
    }
    dump += " F7\n";
    const std::string script = "card 330 irq 2 version 15 revision 10\n" + PROMPT_KEY + dump +
                               "at 700 midi B0 40\n"
                               "at 701 midi 7F\n"
                               "at 702 midi 40 00\n" +
                               END_KEY;
    const ScenarioResult run = run_scenario("midimon", script);
    // A clock every 50 bytes of the dump: the text blinks on and off between the hex bytes.
    std::string expected = DEFAULT_HEAD + "System Exclusive\n";
    for (int i = 0; i < 600; ++i) {
        expected += hexShown.substr(static_cast<std::size_t>(i) * 4, 4);
        if (i % 50 == 0) expected += (i / 50) % 2 == 0 ? "MIDI CLOCK    \r" : "              \r";
    }
    expected += "\nEnd of Exclusive\n"
                "Controller         Channel  1    Type      64    Value    127\n"
                "Controller         Channel  1    Type      64    Value      0\n";
    EXPECT_EQ(run.out, expected);
}

// ---- the echo ---------------------------------------------------------------------------------------

TEST(MidimonRun, EchoesEveryByteInOrderAtOnce) {
    const std::vector<int> sent{0x90, 0x3C, 0x40, 0xF8, 0x3C, 0x00, 0xF0, 0x7E, 0x01,
                                0xF7, 0xFE, 0x05, 0xF4, 0xFF, 0xE0, 0x00, 0x40};
    std::string midi = "at 400 midi";
    for (int b : sent) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        midi += hex;
    }
    const ScenarioResult run = run_scenario("midimon", "card 330 irq 3 version 15 revision 10\n" +
                                                           PROMPT_KEY + midi + "\n" + END_KEY);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<int> out = midi_out_bytes(run);
    ASSERT_GE(out.size(), sent.size()) << run.trace("midi-out.txt");
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + static_cast<long>(sent.size())), sent);

    // The echo starts as soon as the first byte is in, long before the main loop could matter:
    // within two byte times of the input's start.
    const auto bursts = vantor::testing::midi_out(run);
    const double startMs = bursts.empty() ? 0 : bursts.front().ms;
    EXPECT_GE(startMs, 400.3);
    EXPECT_LT(startMs, 401.0);
}

// Before the prompt is answered the card is not in UART mode: what arrives then never reaches
// the program (the card's own MIDI thru passes it on), and nothing is shown for it.
TEST(MidimonRun, NothingReachesTheMonitorBeforeTheKey) {
    const std::string script = "card 330 irq 2 version 15 revision 10\n"
                               "at 200 midi 90 3C 40\n"
                               "at 300 key Space\n"
                               "at 400 midi 90 3E 40\n" +
                               END_KEY;
    const ScenarioResult run = run_scenario("midimon", script);
    EXPECT_EQ(run.out,
              DEFAULT_HEAD + "Note On            Channel  1    Note      62    Velocity  64\n");
    // After UART mode: each byte read, then echoed at once from the handler.
    const std::vector<std::string> card = untimed_exchanges(run);
    const auto uart = std::find(card.begin(), card.end(), "cmd 3F");
    ASSERT_NE(uart, card.end());
    const std::vector<std::string> expected{"cmd 3F", "ack",    "get 90", "put 90",
                                            "get 3E", "put 3E", "get 40", "put 40"};
    ASSERT_GE(card.end() - uart, static_cast<long>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(uart, uart + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(std::count(card.begin(), card.end(), "get 3C"), 0);
}

// Another device pulsing a lower line than the card's: the monitor reports the card's line and
// reads each byte as it comes (the echo within a byte time), not when the other device
// interrupts.
TEST(MidimonRun, ALineAnotherDevicePulsesIsNotTakenForTheCards) {
    struct Case {
        int cardLine;
        int noiseLine;
    };
    for (const Case c : {Case{5, 3}, Case{7, 4}, Case{2, 5}}) {
        const std::string script = "card 330 irq " + std::to_string(c.cardLine) +
                                   " version 15 revision 10\nirqnoise " +
                                   std::to_string(c.noiseLine) + " every 5\n" + PROMPT_KEY +
                                   "at 400 midi 90 3C 40\nat 501 midi 90 3E 40\n"
                                   "at 602 midi 80 3C 00\n" +
                                   END_KEY;
        const ScenarioResult run = run_scenario("midimon", script);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(
            run.out.rfind("\nThe MPU-401 is on interrupt " + std::to_string(c.cardLine) + "\n", 0),
            0u)
            << run.out;
        // Each byte's echo starts within a byte time of the byte being in (0.32 ms after it
        // started), whatever the other device does.
        std::vector<double> echoes;
        for (const auto& b : vantor::testing::midi_bytes(vantor::testing::midi_out(run)))
            echoes.push_back(b.ms);
        ASSERT_EQ(echoes.size(), 9u) << run.trace("midi-out.txt");
        for (std::size_t i = 0; i < 9; ++i) {
            const double in = 400 + 101.0 * static_cast<double>(i / 3) + 0.32 * (i % 3 + 1);
            EXPECT_GE(echoes[i], in) << "card " << c.cardLine << " byte " << i;
            EXPECT_LT(echoes[i] - in, 0.32) << "card " << c.cardLine << " byte " << i;
        }
    }
}

// A dump cut short: the next status byte ends it, and what follows shows as usual.
TEST(MidimonRun, DumpCutShortEndsAtTheNextStatus) {
    const std::string script = "card 330 irq 2 version 15 revision 10\n" + PROMPT_KEY +
                               "at 400 midi F0 43 12 00\n"
                               "at 500 midi 90 3C 40 3E 40\n"
                               "at 600 midi F8 B0 07 64\n" +
                               END_KEY;
    const ScenarioResult run = run_scenario("midimon", script);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, DEFAULT_HEAD +
                           "System Exclusive\n43  12  00  \n"
                           "Note On            Channel  1    Note      60    Velocity  64\n"
                           "Note On            Channel  1    Note      62    Velocity  64\n"
                           "MIDI CLOCK    \r"
                           "Controller         Channel  1    Type       7    Value    100\n");
}

// ---- start-up outcomes --------------------------------------------------------------------------

struct StartCase {
    const char* name;
    std::string machine;
    std::vector<std::string> args;
    std::string out;  // the whole standard output, key pressed at once and again at the end
    bool monitors;    // the run reached the monitor loop (and ends through mpu_exit)
};

const StartCase START_CASES[] = {
    {"no_card", "card 300 irq 5 version 15 revision 10\n", {}, FAILED, false},
    {"mute_card", "card 330 mute\n", {}, FAILED, false},
    {"no_line",
     "card 330 irq 0 version 15 revision 10\n",
     {},
     "\nThe MPU-401 was found but no interrupts were detected.\n",
     false},
    {"xt_line2", "pic single\ncard 330 irq 2 version 15 revision 10\n", {}, DEFAULT_HEAD, true},
    {"at_line7_other_version",
     "card 330 irq 7 version 30 revision 1\n",
     {},
     "\nThe MPU-401 is on interrupt 7\n\nMPU-401 version is 30, revision 1.\n\n"
     "\nHit any key to view MIDI IN . . .\n\n",
     true},
    {"no_answer_shows_ffff",
     "card 330 irq 2 noanswer\n",
     {},
     "\nThe MPU-401 is on interrupt 2\n\nMPU-401 version is ffff, revision ffff.\n\n"
     "\nHit any key to view MIDI IN . . .\n\n",
     true},
    // The address: the last argument, in hexadecimal.
    {"address_argument",
     "card 300 irq 5 version 15 revision 10\n",
     {"300"},
     "\nThe MPU-401 is on interrupt 5\n\nMPU-401 version is 15, revision 10.\n\n"
     "\nHit any key to view MIDI IN . . .\n\n",
     true},
    {"last_argument_counts",
     "card 300 irq 5 version 15 revision 10\n",
     {"330", "300"},
     "\nThe MPU-401 is on interrupt 5\n\nMPU-401 version is 15, revision 10.\n\n"
     "\nHit any key to view MIDI IN . . .\n\n",
     true},
    {"earlier_arguments_do_not",
     "card 300 irq 5 version 15 revision 10\n",
     {"300", "330"},
     FAILED,
     false},
};

class MidimonStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(MidimonStart, ShowsItsOutcome) {
    const StartCase& c = GetParam();
    const ScenarioResult run =
        run_scenario("midimon", c.machine + "at 300 key Space\nat 1000 key Space\n", c.args);
    EXPECT_EQ(run.out, c.out);
    const std::vector<std::string> card = untimed_exchanges(run);
    if (c.monitors) {
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        // UART mode after the key; at the end mpu_exit's two resets, the first one unanswered
        // as a card in UART mode does.
        const std::vector<std::string> tail{"cmd 3F", "ack", "cmd FF", "cmd FF", "ack"};
        ASSERT_GE(card.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(card.end() - static_cast<long>(tail.size()), card.end()),
                  tail);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MidimonStart, ::testing::ValuesIn(START_CASES),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MidimonRun, AddressThatIsNotHexadecimalIsAUsageError) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"xyz"}, std::vector<std::string>{"300", "-p"},
          std::vector<std::string>{"330h"}}) {
        const ScenarioResult run = run_scenario("midimon", "at 300 key Space\n", args);
        EXPECT_EQ(run.exitStatus, 2) << args.back();
        EXPECT_NE(run.out.find("usage: midimon [address]"), std::string::npos) << run.out;
        EXPECT_EQ(run.trace("card.txt"), "") << "no card was probed for " << args.back();
    }
}

// An extended key at the prompt comes as two codes; both are taken, so the monitor does not
// end at once on the second one.
TEST(MidimonRun, ExtendedKeyAtThePromptIsTakenWhole) {
    const std::string script = "card 330 irq 2 version 15 revision 10\n"
                               "at 300 key F1\n"
                               "at 400 midi 90 3C 40\n"
                               "at 500 key Up\n";
    const ScenarioResult run = run_scenario("midimon", script);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out,
              DEFAULT_HEAD + "Note On            Channel  1    Note      60    Velocity  64\n");
}

}  // namespace

namespace {

// A scripted run whose standard output has no reader from the start (`... | head` that has
// gone): it ends as such a run ends (status 141), with its traces written.
TEST(MidimonScenario, AClosedPipeEndsTheRunWithItsTraces) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantor-closed-pipe-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "trace");
    {
        std::ofstream script(dir / "script.txt");
        script << "card 330 irq 2 version 15 revision 10\n"
               << PROMPT_KEY << "at 400 midi 90 3C 40\nat 410 midi 80 3C 40\n"
               << END_KEY;
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // the reader is gone before the program writes anything
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        const int none = open("/dev/null", O_RDWR);
        dup2(none, STDIN_FILENO);
        dup2(none, STDERR_FILENO);
        signal(SIGPIPE, SIG_DFL);
        setenv("VANTOR_SCRIPT", (dir / "script.txt").c_str(), 1);
        setenv("VANTOR_TRACE", (dir / "trace").c_str(), 1);
        if (chdir(dir.c_str()) != 0) _exit(126);
        const std::string program = vantor::testing::program_path("midimon");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 141) << status;
    // The run's card exchange so far is in its trace, not an empty file.
    EXPECT_FALSE(vantor::testing::read_text(dir / "trace" / "card.txt").empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
