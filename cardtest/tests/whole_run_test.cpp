// Whole runs of the diagnostics with scripted keys and MIDI input, compared with the screens
// as the documentation gives them, and with what the card saw and sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "cardtest_run.h"

namespace {

using namespace cardtest_run;
using namespace cardtest_texts;

std::string hex2(int value) {
    char text[12];
    std::snprintf(text, sizeof text, "%2X", value);
    return text;
}

std::string hex02(int value) {
    char text[12];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string continuity_lines(int last, bool echoed) {
    std::string lines;
    for (int v = 1; v <= last; ++v)
        lines += "Sending " + hex2(v) + ", receiving " + hex2(echoed ? v : 0) + " \r";
    return lines;
}

std::string continuity_screen(const std::string& lines, bool ok) {
    return new_screen() + CONTINUITY_BEFORE + LOOP_CABLE_DIAGRAM + "\n\n" + PROMPT + ERASE + lines +
           (ok ? CONTINUITY_OK : CONTINUITY_FAILED) + "\n\n" + PROMPT;
}

std::string metronome_screen(bool heard) {
    return new_screen() + METRONOME_BEFORE + "\n\n\n\n" + PROMPT + ERASE + METRONOME_RUNNING +
           METRONOME_QUESTION + (heard ? "y" : "n") + (heard ? METRONOME_OK : METRONOME_FAILED) +
           PROMPT;
}

std::string tick_lines(int last) {
    std::string lines;
    char line[32];
    for (int n = 1; n <= last; ++n) {
        std::snprintf(line, sizeof line, "Tick count %4d\r", n);
        lines += line;
    }
    return lines;
}

std::string timer_screen(int lastLine, bool ok) {
    return new_screen() + TIMER_BEFORE + "\n\n\n\n" + PROMPT + ERASE + TIMER_RUNNING +
           tick_lines(lastLine) + (ok ? TIMER_OK : TIMER_FAILED) + "\n\n\n\n" + PROMPT;
}

std::string skip_screen() {
    return new_screen() + RECORD_PLAY_BEFORE + SYNTH_QUESTION + "n" + SKIPPING + "\n\n\n\n" +
           PROMPT;
}

const std::string START = detection_screen(DEFAULT_REPORT, VANTOR_FOUND) + "\n\n" + PROMPT;

// The keys up to the end of the timer test, with room for each step to finish: the
// continuity test takes about a second without a cable, the timer about 8.2 s.
const std::string KEYS_TO_RECORD_QUESTIONS = "at 10 key Space\n"    // introduction
                                             "at 20 key Space\n"    // card found
                                             "at 30 key Space\n"    // continuity starts
                                             "at 3000 key Space\n"  // continuity result
                                             "at 3010 key Space\n"  // metronome starts
                                             "at 5000 key Space\n"  // metronome stops
                                             "at 5010 key y\n"      // clicks heard
                                             "at 5020 key Space\n"
                                             "at 5030 key Space\n"    // timer starts
                                             "at 20000 key Space\n";  // timer result

std::vector<std::string> command_list(const ScenarioResult& r) { return exchanges(r, "cmd"); }

// The whole runs with and without a loop cable, and Esc at the first prompt, are compared
// with their expected output and traces in tests/scenarios/.

TEST(WholeRun, NoCableEveryValueTimesOutAndTheVerdictFails) {
    // The same run as tests/scenarios/no_cable_verdict_fails, whose expected output is the
    // whole screen.
    ScenarioResult r = run(KEYS_TO_RECORD_QUESTIONS + "at 20010 key n\nat 20020 key Space\n");

    // Each value waits 257 empty ring reads, each with a key poll (15 us), before the next is
    // written: the writes to the card are about 3.9 ms apart.
    std::vector<double> times;
    std::vector<std::string> bytes;
    for (const auto& e : vantor::testing::card_exchanges(r)) {
        if (e.what == "put") {
            times.push_back(e.ms);
            bytes.push_back(e.hex());
        }
    }
    ASSERT_GE(bytes.size(), 255u);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(bytes[i], hex02(i + 1));
    for (int i = 1; i < 255; ++i) {
        double gap = times[i] - times[i - 1];
        EXPECT_GT(gap, 257 * 0.015) << "value " << i + 1;
        EXPECT_LT(gap, 257 * 0.015 + 0.5) << "value " << i + 1;
    }
    // And every value went out on MIDI OUT, in order.
    std::vector<std::string> sent;
    for (int byte : vantor::testing::midi_values(vantor::testing::midi_out(r)))
        sent.push_back(hex02(byte));
    ASSERT_GE(sent.size(), 255u);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(sent[i], hex02(i + 1));
}

// A key during the continuity test ends it; the result depends only on the values compared.
// The key is seen while a value is on its way: that value is not back, so the test fails
// even with the cable; the lines show every value compared before it.
TEST(WholeRun, KeyEndsTheContinuityTestEarly) {
    for (bool cable : {true, false}) {
        // The search takes about 0.2 s; the test starts at 1 s and runs 0.2 s with the cable
        // and 1 s without.
        ScenarioResult r = run(std::string(cable ? "cable\n" : "") +
                               "at 10 key Space\nat 1000 key Space\nat 1010 key Space\n"
                               "at 1100 key Space\n"  // during the test
                               "at 3000 key Esc\n");  // at the result prompt
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::smatch m;
        std::regex last(cable ? "Sending ([ 0-9A-F]{2}), receiving \\1 \r\n\n"
                              : "Sending ([ 0-9A-F]{2}), receiving  0 \r\n\n");
        ASSERT_TRUE(std::regex_search(r.out, m, last)) << r.out;
        int lastValue = std::stoi(m[1].str(), nullptr, 16);
        EXPECT_GT(lastValue, 1);
        EXPECT_LT(lastValue, 0xFF);
        EXPECT_EQ(r.out, intro_screen() + START +
                             continuity_screen(continuity_lines(lastValue, cable), false) + CLEAR);
    }
}

TEST(WholeRun, KeyStopsTheTimerWithOneMoreTickLine) {
    ScenarioResult r =
        run("cable\n"
            "at 10 key Space\nat 20 key Space\nat 30 key Space\n"
            "at 3000 key Space\nat 3010 key Space\nat 5000 key Space\nat 5010 key n\n"
            "at 5020 key Space\nat 5030 key Space\n"
            "at 7000 key Space\n"  // two seconds into the timer
            "at 9000 key Esc\n");  // at its result prompt
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Tick count +([0-9]+)\r\n\nUART timer")));
    int lastLine = std::stoi(m[1].str());
    EXPECT_GT(lastLine, 100);
    EXPECT_LT(lastLine, 1000);
    EXPECT_EQ(r.out, intro_screen() + START +
                         continuity_screen(continuity_lines(0xFF, true), true) +
                         metronome_screen(false) + timer_screen(lastLine, false) + CLEAR);
    // The timer was started and stopped by its two messages, then the card reset.
    std::string puts = joined(exchanges(r, "put"));
    EXPECT_NE(puts.find("F0 7D 00 41 56 01 7F 3F 00 F7"), std::string::npos);
    EXPECT_NE(puts.find("F0 7D 00 41 56 01 00 00 00 F7"), std::string::npos);
}

// Another device on the card's line interrupts every 100 ms with nothing for the card's
// handler, while the card's own bytes keep coming (loop cable, timer ticks).
TEST(WholeRun, InterruptsFromAnotherDeviceOnTheCardsLineAreWarnedAbout) {
    ScenarioResult r = run("cable\nirqnoise 2 every 100\n" + KEYS_TO_RECORD_QUESTIONS +
                           "at 20010 key Space\n"  // the warning's prompt
                           "at 20020 key n\n"      // no synthesizer
                           "at 20030 key Esc\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("detected ([0-9]+) extra interrupts")));
    // Counted from the start of the timer test (5.03 s) to the warning (20 s).
    int count = std::stoi(m[1].str());
    EXPECT_GE(count, 148);
    EXPECT_LE(count, 151);
    // The interrupts that were not the card's cost it nothing: every test still passed.
    EXPECT_EQ(r.out, intro_screen() + START +
                         continuity_screen(continuity_lines(0xFF, true), true) +
                         metronome_screen(true) + timer_screen(1000, true) + new_screen() +
                         extra_interrupts_warning(count) + PROMPT + "\n\n" + skip_screen() + CLEAR);
}

TEST(WholeRun, EscAtALaterPromptEndsThroughTheCleanUp) {
    ScenarioResult r = run("cable\nat 10 key Space\nat 20 key Space\nat 30 key Space\n"
                           "at 3000 key Space\n"
                           "at 3010 key Esc\n");  // at the metronome's first prompt
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, intro_screen() + START +
                         continuity_screen(continuity_lines(0xFF, true), true) + new_screen() +
                         METRONOME_BEFORE + "\n\n\n\n" + PROMPT + CLEAR);
    std::string commands = joined(command_list(r));
    EXPECT_TRUE(ends_with(commands, "3F FF 3F FF FF FF"))
        << commands;  // continuity's reset, then the clean-up
}

// Revision 0x10 needs the card's clock started before the metronome clicks; others do not.
TEST(WholeRun, MetronomeCommandsByRevision) {
    struct Case {
        const char* revision;
        const char* commands;
    } cases[] = {
        {"10", "AD 32 02 84 83 84"}, {"11", "AD 32 02 84 83 84"}, {"7F", "AD 32 02 84 83 84"}};
    for (const Case& c : cases) {
        ScenarioResult r =
            run(std::string("card 330 irq 2 version 15 revision ") + c.revision +
                "\ncable\nat 10 key Space\nat 20 key Space\nat 30 key Space\n"
                "at 3000 key Space\nat 3010 key Space\nat 5000 key Space\nat 5010 key y\n"
                "at 5020 key Esc\n");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::string commands = joined(command_list(r));
        EXPECT_NE(commands.find(std::string("3F FF ") + c.commands + " 3F FF FF FF"),
                  std::string::npos)
            << c.revision << ": " << commands;
    }
}

// Keys typed ahead at the continuity prompt: the first value is sent and the key ends the test
// while it is on its way, so nothing was compared and the test fails, cable or not.
TEST(WholeRun, KeysTypedAheadAtTheContinuityPromptFailIt) {
    for (bool cable : {true, false}) {
        ScenarioResult r = run(std::string(cable ? "cable\n" : "") +
                               "at 10 key Space\nat 1000 key Space\n"
                               "at 1010 key Space Space\n"  // the prompt takes one
                               "at 3000 key Esc\n");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out, intro_screen() + START + continuity_screen("", false) + CLEAR)
            << (cable ? "cable" : "no cable");
        EXPECT_EQ(joined(exchanges(r, "put")), "01") << "one value sent";
    }
}

// Twenty fast spaces no longer pass the whole run.
TEST(WholeRun, SpacesTypedAheadDoNotPassTheDiagnostics) {
    std::string keys = "cable\nat 10 key Space\nat 1000 key";
    for (int i = 0; i < 20; ++i) keys += " Space";
    ScenarioResult r = run(keys + "\n");
    EXPECT_NE(r.out.find(CONTINUITY_FAILED), std::string::npos) << r.out;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(
        ends_with(r.out, new_screen() + VERDICT_FAILED_START + "(800) 555-0147.\n\n\n\n" + EXITING))
        << r.out.substr(r.out.size() > 500 ? r.out.size() - 500 : 0);
    EXPECT_EQ(r.out.find(VERDICT_PASSED), std::string::npos);
}

// Another device pulsing a lower line than the card's: the line reported and the one the tests
// use are the card's, and the loop cable's bytes come back.
TEST(WholeRun, ALineAnotherDevicePulsesIsNotTakenForTheCards) {
    struct Case {
        int cardLine;
        int noiseLine;
    };
    for (const Case c : {Case{5, 3}, Case{7, 4}}) {
        const std::string machine = "card 330 irq " + std::to_string(c.cardLine) +
                                    " version 15 revision 10\nirqnoise " +
                                    std::to_string(c.noiseLine) + " every 5\ncable\n";
        ScenarioResult r = run(machine + "at 10 key Space\nat 1000 key Space\nat 1010 key Space\n"
                                         "at 4000 key Esc\n");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::string found = "\nFound! -- ARVELIN VANTOR card at address 330, interrupt " +
                                  std::to_string(c.cardLine) + ".\n";
        EXPECT_NE(r.out.find(LOCATING + found), std::string::npos) << c.cardLine << "\n" << r.out;
        EXPECT_NE(r.out.find(continuity_lines(0xFF, true) + CONTINUITY_OK), std::string::npos)
            << "card on " << c.cardLine << ", noise on " << c.noiseLine;
    }
}

}  // namespace
