// midimon in real time with its output into a pipe (`midimon | tee log`): each prompt reaches
// the reader while the monitor waits for the key it asks for, and its last words are there
// when it ends.
#include <gtest/gtest.h>

#include "scenario/testing/scenario_run.h"
#include "screen/testing/piped_program.h"

namespace {

TEST(MidimonOnAPipe, ThePromptIsOutWhileItWaitsForTheKey) {
    PipedProgram midimon(vantor::testing::program_path("midimon"), {});
    // Nothing typed yet: the monitor waits for a key with its prompt already shown.
    ASSERT_TRUE(midimon.read_until("Hit any key to view MIDI IN . . .")) << midimon.output();
    EXPECT_NE(midimon.output().find("MPU-401 version is 15, revision 10."), std::string::npos)
        << midimon.output();
    // Monitoring: it polls the keyboard, and the lines that open the monitor are out.
    midimon.type(" ");
    ASSERT_TRUE(midimon.read_until(". . .\n\n")) << midimon.output();
    midimon.type(" ");
    EXPECT_EQ(midimon.end(), 0);
}

}  // namespace
