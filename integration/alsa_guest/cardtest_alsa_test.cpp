// cardtest with the emulated loop cable while its MIDI OUT also reaches the kernel's sequencer:
// the continuity test passes, the notice says MIDI IN is the cable, and the values that are no
// sequencer event (the undefined 0xF9 and 0xFD) are not reported as MIDI OUT lost.
#include <gtest/gtest.h>

#include <thread>

#include "alsa_tools.h"
#include "program_env.h"
#include "pty_program.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

TEST(CardtestOverAlsa, TheLoopCablePassesAndNoMidiOutIsSaidLost) {
    TempFolder folder("cardtest-alsa");
    auto env = alsa_program_env();
    env["VANTOR_CABLE"] = "1";
    PtyProgram cardtest(program_path("cardtest"), {}, env, folder.path());
    ASSERT_TRUE(cardtest.started());
    ASSERT_TRUE(cardtest.wait_for("Press any key to continue, ESC to abort.", 20s))
        << cardtest.output();
    cardtest.type(" ");
    ASSERT_TRUE(cardtest.wait_for("Found! -- ARVELIN VANTOR card at address 330", 20s))
        << cardtest.output();
    cardtest.type(" ");
    ASSERT_TRUE(cardtest.wait_for("MIDI IN and MIDI OUT continuity", 20s)) << cardtest.output();
    std::this_thread::sleep_for(300ms);
    cardtest.type(" ");
    ASSERT_TRUE(cardtest.wait_for("Continuity OK!", 20s)) << cardtest.output();
    cardtest.type("\033");
    ASSERT_NE(cardtest.wait_exit(20s), -1) << cardtest.output();
    const std::string out = cardtest.output();
    EXPECT_NE(out.find("MIDI IN: the loop cable from MIDI OUT"), std::string::npos) << out;
    EXPECT_EQ(out.find("could not take all of MIDI OUT"), std::string::npos) << out;
}
