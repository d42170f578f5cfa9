// The console's text on a pipe in real time, which it writes in large pieces: it reaches the
// reader while the program waits for a key, in order with DOS handle output and a program
// run from the shell on the same pipe, and nothing is lost at the end.
#include <gtest/gtest.h>

#include <string>

#include "console_probe_run.h"
#include "scenario/testing/scenario_run.h"
#include "screen/testing/piped_program.h"

namespace {

using namespace console_run;

TEST(ConsoleOnAPipe, ReachesTheReaderWhileTheProgramWaitsAndKeepsItsOrder) {
    RunDir dir;
    PipedProgram probe(vantor::testing::program_path("vantor_probe"), {"tty"},
                       {{"COMSPEC", write_shell(dir).string()}});
    // No key has been typed: the probe waits for one, and what it wrote is already out.
    ASSERT_TRUE(probe.read_until("Press keys, Esc ends.\n")) << probe.output();
    probe.type("a");
    ASSERT_TRUE(probe.read_until("key 61\n")) << probe.output();
    // Handle 1 is this pipe too; handle 2 and the shell's error line go elsewhere.
    probe.type("w");
    ASSERT_TRUE(probe.read_until("console after the handles\n")) << probe.output();
    probe.type("s");
    ASSERT_TRUE(probe.read_until("exit 4\n")) << probe.output();
    probe.type("\x1b");
    EXPECT_EQ(probe.end(), 0);
    EXPECT_EQ(probe.output(), START + "key 61\n" +
                                  "console, then handle 1: handle 1\n"
                                  "console, then handle 2: console after the handles\n" +
                                  "console before the shell\nchild out\n"
                                  "console after the shell: error 0, exit 4\n" +
                                  "bye\n");
}

}  // namespace
