// The DOS services in a program started by the platform's own main on a scripted machine:
// drives and environment from the script, files where the drives point, EXEC, and the
// critical-error handler's "end".
#include <gtest/gtest.h>

#include "scenario/testing/scenario_run.h"

namespace {

using vantor::testing::run_scenario;

TEST(DosScenario, DrivesSearchAndEnvironmentComeFromTheScript) {
    const auto run = run_scenario(
        "vantor_dos_probe", "drive D songs\ndrive A floppy\nenv GREETING hello there\n", {"list"},
        {{"songs/b.rec", "12"},
         {"songs/A.REC", "1"},
         {"songs/c.map", ""},
         {"songs/long-name.rec", ""},
         {"floppy/x", ""}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "drive C: of 4\n"
                       "A: valid\nB: invalid\nC: valid\nD: valid\n"
                       "found A.REC 1\nfound B.REC 2\n"
                       "found LONG-N~1.REC 0\n"  // a host name too long for DOS, by its alias
                       "B: free: Invalid drive\n"
                       "C: free: some\n"
                       "greeting hello there\n");
}

TEST(DosScenario, FilesGoWhereTheDrivesPoint) {
    const auto run =
        run_scenario("vantor_dos_probe", "drive D in\n", {"copy"}, {{"in/in.rec", "song data"}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "copied 9\n");
    EXPECT_EQ(run.file("OUT.REC"), "song data");
}

TEST(DosScenario, TheShellRunsWithTheProgramsEnvironment) {
    const auto run = run_scenario("vantor_dos_probe", "env COMSPEC /bin/sh\n", {"shell"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The shell ends with the length of the PROMPT the program set.
    EXPECT_EQ(run.out, "shell: ran, code 30\nmissing: File not found\n");
}

TEST(DosScenario, WithoutComspecAScriptedRunHasNoShell) {
    const auto run = run_scenario("vantor_dos_probe", "", {"shell"});
    EXPECT_EQ(run.out, "shell: File not found, code 0\nmissing: File not found\n");
}

TEST(DosScenario, AnEndAnswerLeavesThroughTheExitChain) {
    const auto run = run_scenario("vantor_dos_probe", "drive A no-disk\n", {"end"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "critical error 2 on A:\nexit chain ran\n");
}

}  // namespace
