// Finding and telling apart the cards, on a table of machines. Each run answers the
// introduction and, where the search finds the VANTOR, ends with ESC at the next prompt.
#include <gtest/gtest.h>

#include "cardtest_run.h"

namespace {

using namespace cardtest_run;
using namespace cardtest_texts;

const std::string ROLAND_300 = "\nFound! -- Roland MPU interface at address 300, interrupt 5.\n";
const std::string AFTER_FOUND = "\n\n" + PROMPT + CLEAR;  // the prompt, answered with ESC

struct Machine {
    const char* name;
    std::string machine;
    std::vector<std::string> args;
    std::string expected;  // everything after the introduction screen
};

const Machine MACHINES[] = {
    {"roland_then_vantor_in_address_order",
     "card 330 irq 2 version 15 revision 10\ncard 300 irq 5 version 15 revision 0\n",
     {},
     detection_screen(DEFAULT_REPORT, ROLAND_300 + VANTOR_FOUND) + AFTER_FOUND},
    {"roland_without_line",
     "card 300 version 15 revision 0F\ncard 330 irq 2 version 15 revision 10\n",
     {},
     detection_screen(DEFAULT_REPORT,
                      "\nFound! -- Roland MPU interface at address 300.  No interrupt detected!"
                      "\nPlease check the switch settings on your interface card." +
                          VANTOR_FOUND) +
         AFTER_FOUND},
    {"music_quest",
     "card 330 irq 3 version 20\n",
     {},
     detection_screen(DEFAULT_REPORT,
                      "\nFound! -- Music Quest card at address 330, interrupt 3.\n") +
         NOT_FOUND},
    {"music_quest_without_line",
     "card 330 version 20\n",
     {},
     detection_screen(DEFAULT_REPORT,
                      "\nFound! -- Music Quest card at address 330.  No interrupt detected!") +
         NOT_FOUND},
    {"cms_cards",
     "card 320 irq 4 version 30\ncard 340 version 45\n",
     {},
     detection_screen(DEFAULT_REPORT,
                      "\nFound! -- CMS card at address 320, interrupt 4.\n"
                      "\nFound! -- CMS card at address 340.  No interrupt detected!") +
         NOT_FOUND},
    {"vantor_without_line",
     "card 330 version 15 revision 10\n",
     {},
     detection_screen(
         DEFAULT_REPORT,
         "\nFound! -- ARVELIN VANTOR card at address 330.  No interrupt detected!\n"
         "\nPlease check the switch settings on your interface card and run the diagnostics\n"
         "again.\n\n\n\nExiting diagnostics")},
    {"no_card_at_any_candidate",
     "card 2A0 irq 5\n",
     {},
     detection_screen(DEFAULT_REPORT, "") + NOT_FOUND},
    {"silent_cards_are_passed_over",
     "card 330 irq 2\ncard 300 irq 3 mute\ncard 310 irq 4 noanswer\ncard 320 irq 5 version 10\n",
     {},
     detection_screen(DEFAULT_REPORT, VANTOR_FOUND) + AFTER_FOUND},
    {"two_vantors_both_reported",
     "card 330 irq 2\ncard 250 irq 7\n",
     {},
     detection_screen(DEFAULT_REPORT,
                      "\nFound! -- ARVELIN VANTOR card at address 250, interrupt 7.\n" +
                          VANTOR_FOUND) +
         AFTER_FOUND},
    // The report reads only the masks: a card on a masked master line is still found.
    {"all_lines_masked",
     "card 330 irq 5\nmask FF FF\n",
     {},
     detection_screen(irq_report(".    .    .    .    .    ."),
                      "\nFound! -- ARVELIN VANTOR card at address 330, interrupt 5.\n") +
         AFTER_FOUND},
    {"at_reports_line_9_for_line_2",
     "mask F8 FD\n",
     {},
     detection_screen(irq_report("2/9    .    .    .    .    ."), VANTOR_FOUND) + AFTER_FOUND},
    // On an AT the master's bit 2 is only the cascade: line 2 counts by the slave's bit.
    {"at_with_line_9_masked",
     "card 330 irq 3\nmask 00 FF\n",
     {},
     detection_screen(irq_report(".    3    4    5    6    7"),
                      "\nFound! -- ARVELIN VANTOR card at address 330, interrupt 3.\n") +
         AFTER_FOUND},
    // A masked slave line never reaches the master's cascade input, so a card on line 2 of
    // an AT whose BIOS masked IRQ 9 shows no interrupt.
    {"at_line_9_masked_hides_the_card",
     "mask B8 FF\n",
     {},
     detection_screen(
         irq_report(".    .    .    .    6    ."),
         "\nFound! -- ARVELIN VANTOR card at address 330.  No interrupt detected!\n"
         "\nPlease check the switch settings on your interface card and run the diagnostics\n"
         "again.\n\n\n\nExiting diagnostics")},
    {"xt_reports_line_2",
     "pic single\nmask 7B\n",
     {},
     detection_screen(irq_report("2    .    .    .    .    7"), VANTOR_FOUND) + AFTER_FOUND},
    {"address_argument_tests_only_that_address",
     "card 330 irq 2 version 15 revision 10\ncard 300 irq 5 version 15 revision 0\n",
     {"300"},
     new_screen() + DEFAULT_REPORT + "Testing for VANTOR card at address 300.\n\n" + ROLAND_300 +
         NOT_FOUND},
    {"address_argument_of_the_vantor",
     "",
     {"330"},
     new_screen() + DEFAULT_REPORT + "Testing for VANTOR card at address 330.\n\n" + VANTOR_FOUND +
         AFTER_FOUND},
    {"address_argument_with_no_card",
     "",
     {"340"},
     new_screen() + DEFAULT_REPORT + "Testing for VANTOR card at address 340.\n\n" + NOT_FOUND},
    {"argument_not_a_number_searches",
     "",
     {"xyz"},
     detection_screen(DEFAULT_REPORT, VANTOR_FOUND) + AFTER_FOUND},
    {"argument_zero_searches",
     "",
     {"0"},
     detection_screen(DEFAULT_REPORT, VANTOR_FOUND) + AFTER_FOUND},
};

void PrintTo(const Machine& m, std::ostream* os) { *os << m.name; }

class Detection : public ::testing::TestWithParam<Machine> {};

TEST_P(Detection, ScreenAndEnd) {
    const Machine& m = GetParam();
    ScenarioResult r = run(m.machine + "at 10 key Space\nat 20 key Esc\n", m.args);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, intro_screen() + m.expected);
}

INSTANTIATE_TEST_SUITE_P(Machines, Detection, ::testing::ValuesIn(MACHINES),
                         [](const auto& machine) { return std::string(machine.param.name); });

// The search reads the status port of every candidate, but touches only those that look like
// a card: the VANTOR at 330 is the first card of the trace and sees the probe, while with
// `cardtest 300` it is never reached at all.
TEST(DetectionTrace, OnlyTheGivenAddressIsProbed) {
    const std::string machine =
        "card 330 irq 2 version 15 revision 10\ncard 300 irq 5 version 15 revision 0\n"
        "at 10 key Space\nat 20 key Esc\n";
    ScenarioResult given = run(machine, {"300"});
    EXPECT_EQ(given.trace("card.txt"), "");
    ScenarioResult searched = run(machine);
    EXPECT_NE(joined(exchanges(searched, "cmd")).find("AC AD"), std::string::npos);
}

// A VANTOR found without a line ends through the clean-up: UART mode, the card emptied, a
// reset; the library had nothing hooked, so no further resets follow.
TEST(DetectionTrace, VantorWithoutLineEndsWithCleanUp) {
    ScenarioResult r = run("card 330 version 15 revision 10\ncard 340 irq 3\nat 10 key Space\n");
    EXPECT_EQ(r.exitStatus, 0);
    std::string commands = joined(exchanges(r, "cmd"));
    EXPECT_TRUE(ends_with(commands, "AC AD 3F FF")) << commands;
    // The search stopped there: the VANTOR at 340 was never reported.
    EXPECT_EQ(r.out.find("340"), std::string::npos);
}

}  // namespace
