// ESC at every prompt after the introduction ends the program through the clean-up: the
// screen is cleared, the card is put in UART mode, emptied and reset, the library released,
// and no verdict is shown.
#include <gtest/gtest.h>

#include "cardtest_run.h"

namespace {

using namespace cardtest_run;
using namespace cardtest_texts;

struct Step {
    const char* time;
    const char* key;
    const char* prompt;  // what the screen ends with when this key is ESC; nullptr: not a prompt
};

// One run through every step, no cable, keyboard and module, a short recording.
const Step MODULE_RUN[] = {
    {"10", "Space", nullptr},  // the introduction ends at once on ESC (its own test)
    {"20", "Space", "\n\nPress any key to continue, ESC to abort."},  // card found
    {"30", "Space", "Press any key to continue, ESC to abort."},      // continuity
    {"3000", "Space", "\n\nPress any key to continue, ESC to abort."},
    {"3010", "Space", "\n\n\n\nPress any key to continue, ESC to abort."},  // metronome
    {"5000", "Space", nullptr},                                             // stops the clicks
    {"5010", "y", nullptr},
    {"5020", "Space", "Press any key to continue, ESC to abort."},
    {"5030", "Space", "\n\n\n\nPress any key to continue, ESC to abort."},  // timer
    {"20000", "Space", "\n\n\n\nPress any key to continue, ESC to abort."},
    {"20010", "y", nullptr},
    {"20020", "y", nullptr},
    {"20030", "Space", "Press any key to continue, ESC to abort.            └───────────┘\n"},
    {"20040", "Space", "Press any key to start recording."},
    {"23000", "Space", ".\r"},  // stops the recording
    {"26000", "Space", "Press any key to playback."},
    {"35000", "y", nullptr},
    {"35010", "Space", "Press any key to continue, ESC to abort."},
};

const Step KEYBOARD_ONLY_RUN[] = {
    {"10", "Space", nullptr},
    {"20", "Space", nullptr},
    {"30", "Space", nullptr},
    {"3000", "Space", nullptr},
    {"3010", "Space", nullptr},
    {"5000", "Space", nullptr},
    {"5010", "y", nullptr},
    {"5020", "Space", nullptr},
    {"5030", "Space", nullptr},
    {"20000", "Space", nullptr},
    {"20010", "y", nullptr},
    {"20020", "n", nullptr},
    {"20030", "Space", "Press any key to continue, ESC to abort."},  // diagram 3
    {"20040", "n", nullptr},
    {"20050", "Space", "Turning MIDI Thru back on.\n\nPress any key to continue, ESC to abort."},
};

const Step SKIP_RUN[] = {
    {"10", "Space", nullptr},
    {"20", "Space", nullptr},
    {"30", "Space", nullptr},
    {"3000", "Space", nullptr},
    {"3010", "Space", nullptr},
    {"5000", "Space", nullptr},
    {"5010", "y", nullptr},
    {"5020", "Space", nullptr},
    {"5030", "Space", nullptr},
    {"20000", "Space", nullptr},
    {"20010", "n", nullptr},
    {"20020", "Space",
     "Skipping Record/Playback test.\n\n\n\n\n\n\n\nPress any key to continue, ESC to abort."},
};

const char* const NOTES = "at 21000 midi 90 3C 40\nat 21500 midi 80 3C 00\n";

// `notesAfter`: the step after which the notes are played in (0: none).
template <std::size_t N>
void expect_esc_ends_with_clean_up(const Step (&steps)[N], const char* notesAfter = "") {
    for (std::size_t k = 0; k < N; ++k) {
        if (steps[k].prompt == nullptr) continue;
        std::string script;
        for (std::size_t i = 0; i < k; ++i) {
            script += std::string("at ") + steps[i].time + " key " + steps[i].key + "\n";
            if (std::string(steps[i].time) == notesAfter) script += NOTES;
        }
        script += std::string("at ") + steps[k].time + " key Esc\n";
        ScenarioResult r = run(script);
        EXPECT_EQ(r.exitStatus, 0) << "ESC at " << steps[k].time << "\n" << r.err;
        EXPECT_TRUE(ends_with(r.out, std::string(steps[k].prompt) + CLEAR))
            << "ESC at " << steps[k].time << ":\n"
            << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
        EXPECT_EQ(r.out.find(EXITING), std::string::npos) << "ESC at " << steps[k].time;
        std::string commands = joined(exchanges(r, "cmd"));
        EXPECT_TRUE(ends_with(commands, "3F FF FF FF"))
            << "ESC at " << steps[k].time << ": " << commands;
    }
}

TEST(Esc, AtEveryPromptOfTheRecordAndPlayRun) {
    expect_esc_ends_with_clean_up(MODULE_RUN, "20040");
}
TEST(Esc, AtThePromptsOfTheKeyboardOnlyBranch) { expect_esc_ends_with_clean_up(KEYBOARD_ONLY_RUN); }
TEST(Esc, AtTheSkipPrompt) { expect_esc_ends_with_clean_up(SKIP_RUN); }

// ESC pressed while the take plays back stops it and ends the program without the question.
TEST(Esc, DuringPlaybackEndsWithoutTheQuestion) {
    std::string script;
    for (const Step& s : MODULE_RUN) {
        if (std::string(s.time) == "35000") break;
        script += std::string("at ") + s.time + " key " + s.key + "\n";
        if (std::string(s.time) == "20040") script += NOTES;
    }
    script += "at 27000 key Esc\n";  // the take lasts about three seconds
    ScenarioResult r = run(script);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(ends_with(r.out, ".\r" + CLEAR))
        << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
    EXPECT_EQ(r.out.find(PLAYBACK_QUESTION), std::string::npos);
    EXPECT_TRUE(ends_with(joined(exchanges(r, "cmd")), "94 05 FF 3F FF FF FF"));
}

}  // namespace
