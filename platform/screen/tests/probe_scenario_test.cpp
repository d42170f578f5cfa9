// The probe on a scripted machine: keys reach it as BIOS key words, video memory reaches the
// screen trace, the console delay passes in virtual time, and an interrupt handler chained
// in front of the BIOS's keeps the other device's interrupts ending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"
#include "scenario/testing/trace_reader.h"

namespace {

using vantor::testing::lines_of;
using vantor::testing::run_scenario;

// The number after "Interrupts:" on the screen, -1 when it is not there.
long interrupts_shown(const std::string& screen) {
    const auto at = screen.find("Interrupts: ");
    if (at == std::string::npos) return -1;
    return std::stol(screen.substr(at + 12));
}

class ProbeModes : public ::testing::TestWithParam<const char*> {};

TEST_P(ProbeModes, KeysInterruptsDelayAndScreen) {
    std::vector<std::string> args;
    if (std::string(GetParam()) == "poll") args.push_back("poll");
    const auto run = run_scenario("vantor_probe",
                                  "irqnoise 3 every 10\n"
                                  "at 50 screen\n"
                                  "at 200 key a F1 Up KP+ Alt-x Del\n"
                                  "at 300 screen\n"
                                  "at 400 key Esc\n",
                                  args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;  // Esc ended it

    // Still in the 100 ms start delay at 50 ms, past it later.
    const auto first = lines_of(run.screen(1));
    ASSERT_EQ(first.size(), 25u);
    EXPECT_NE(first[1].find("starting"), std::string::npos);
    const auto second = lines_of(run.screen(2));
    ASSERT_EQ(second.size(), 25u);
    EXPECT_NE(second[1].find("ready"), std::string::npos);

    EXPECT_NE(second[3].find("Key: 5300"), std::string::npos) << second[3];
    EXPECT_NE(second[4].find("History: 1E61 3B00 4800 4E2B 2D00 5300"), std::string::npos)
        << second[4];
    // The frame in code page 437 double lines comes out as UTF-8.
    EXPECT_EQ(second[2].substr(0, 6), "\u2554\u2550");
    // The other device's line kept interrupting, and the handler ended each one: ten
    // milliseconds apart for 200 ms at least.
    EXPECT_GE(interrupts_shown(run.screen(2)), 15);

    // The attribute trace: the title bar in bright white on blue, "starting" blinking.
    const auto firstAttributes = lines_of(run.attributes(1));
    ASSERT_EQ(firstAttributes.size(), 25u);
    EXPECT_EQ(firstAttributes[0].substr(0, 5), "1F 1F");
    EXPECT_EQ(firstAttributes[1].substr(3, 2), "8C");
}

INSTANTIATE_TEST_SUITE_P(Probe, ProbeModes, ::testing::Values("block", "poll"));

TEST(Probe, KeysBeyondTheBufferWaitTheirTurn) {
    // Twenty keys at once: the BIOS buffer holds 15, the rest come as the probe takes keys.
    const auto run = run_scenario("vantor_probe", "at 150 type abcdefghijklmnopqrst\n"
                                                  "at 400 screen\n"
                                                  "at 450 key Esc\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto screen = lines_of(run.screen(1));
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_NE(screen[3].find("keys: 20"), std::string::npos) << screen[3];
    EXPECT_NE(screen[4].find("History: 326D 316E 186F 1970 1071 1372 1F73 1474"), std::string::npos)
        << screen[4];
}

TEST(ProbeConsole, PlainTextWhenTheOutputIsNotATerminal) {
    const auto run = run_scenario("vantor_probe",
                                  "at 150 key a F1 Del\n"
                                  "at 200 key e x\n"
                                  "at 250 key k\n"
                                  "at 260 key b\n"
                                  "at 400 key Esc\n",
                                  {"tty"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Clear-screen is a line end, code page 437 comes out as UTF-8, an extended key is 0 and
    // then its scan code, getche echoes, and a key typed during the delay is waiting after it.
    EXPECT_EQ(run.out, "\n"
                       "VANTOR probe console \u2554\u2550\u2557\n"
                       "Press keys, Esc ends.\n"
                       "key 61\n"
                       "extended 3B\n"
                       "extended 53\n"
                       "echo: x (78)\n"
                       "kbhit: 1\n"
                       "key 62\n"
                       "bye\n");
    EXPECT_EQ(run.out.find('\033'), std::string::npos);
}

TEST(ProbeConsole, DelayPassesInVirtualTime) {
    // 'k' waits 100 ms: a key at 40 ms into it is waiting at its end, one at 140 ms is not.
    const auto early =
        run_scenario("vantor_probe", "at 150 key k\nat 190 key b\nat 400 key Esc\n", {"tty"});
    const auto late =
        run_scenario("vantor_probe", "at 150 key k\nat 290 key b\nat 400 key Esc\n", {"tty"});
    EXPECT_NE(early.out.find("kbhit: 1\n"), std::string::npos) << early.out;
    EXPECT_NE(late.out.find("kbhit: 0\n"), std::string::npos) << late.out;
}

TEST(Probe, MonochromeDisplayUsesTheMonochromeAdaptersMemory) {
    const auto run =
        run_scenario("vantor_probe", "video mono\nat 150 key q\nat 200 screen\nat 250 key Esc\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto screen = lines_of(run.screen(1));
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_NE(screen[0].find("VANTOR probe"), std::string::npos);
    EXPECT_NE(screen[4].find("History: 1071"), std::string::npos);
}

TEST(Probe, ScriptOverWhileWaitingIsAPowerOff) {
    const auto run = run_scenario("vantor_probe", "at 150 key a\n");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_NE(run.err.find("power off"), std::string::npos) << run.err;
}

}  // namespace
