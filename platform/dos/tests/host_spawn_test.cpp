/*
 * Covers starting a host program for DOS: splitting the command tail, finding the program file,
 * running it and turning its end into an exit code. The tests that start programs go through
 * run(), which spawns a child and waits for it, while splitting and finding are tested alone. Real
 * programs such as /bin/sh report what they see through their exit codes.
 */
#include "dos/host_spawn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api/dos.h"
#include "temp_folder.h"

namespace vantor::dos {
namespace {

using testing::TempFolder;

// Returns the DOS error of the spawn and leaves *exitCode untouched when the program did not
// start; otherwise waits for the child and stores its code.
int run(const std::filesystem::path& program, const std::string& tail, char* const* environment,
        int* exitCode) {
    Child child;
    const int error = child.spawn(program, split_arguments(tail), environment);
    if (error != DOS_OK) return error;
    int looks = 0;
    *exitCode = child.wait([&](int pidfd) {
        // Counts the callback's turns: each may sleep up to 10 ms on the child's descriptor, so a
        // wait that spun without sleeping would soon pass the bound below.
        ++looks;
        wait_child_fd(pidfd, 10 * NS_PER_MS);
    });
    EXPECT_LT(looks, 1000);  // the wait sleeps between looks
    return DOS_OK;
}

// Quotes have no special meaning: 'exit 3' becomes two words with the quote marks still on them.
TEST(HostSpawn, CommandTailsSplitOnBlanks) {
    struct Case {
        const char* tail;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"/c COMMAND", {"/c", "COMMAND"}},
        {"  -c\t 'exit 3'  ", {"-c", "'exit", "3'"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_arguments(c.tail), c.words) << c.tail;
}

TEST(HostSpawn, FindsDosFilesHostPathsAndNamesOnThePath) {
    TempFolder c;
    c.file("TOOLS/SHELL.COM", "#!/bin/sh\n");
    ::chmod((c.path() / "TOOLS/SHELL.COM").c_str(), 0755);
    DriveTable drives;
    drives.roots[DRIVE_C] = c.path();
    // The first folder does not exist, so the search has to go on to the second.
    const std::string searchPath = "/nonexistent:" + (c.path() / "TOOLS").string();
    struct Case {
        const char* program;
        std::string host;  // "" = not found
    } cases[] = {
        {"C:\\TOOLS\\shell.com", (c.path() / "TOOLS/SHELL.COM").string()},
        {"\\tools\\SHELL.COM", (c.path() / "TOOLS/SHELL.COM").string()},
        {"/bin/sh", "/bin/sh"},
        {"SHELL.COM", (c.path() / "TOOLS/SHELL.COM").string()},  // on the PATH
        {"C:\\COMMAND.COM", ""},
        {"C:\\TOOLS", ""},  // a folder is not a program
        {"/no/such/shell", ""},
        {"no-such-program", ""},
        {"", ""},
    };
    for (const Case& c0 : cases) {
        const auto found = find_program(drives, c0.program, searchPath.c_str());
        EXPECT_EQ(found ? found->string() : std::string{}, c0.host) << c0.program;
    }
}

TEST(HostSpawn, RunsAProgramWithItsArgumentsAndEnvironment) {
    int exitCode = -1;
    EXPECT_EQ(run("/bin/true", "", nullptr, &exitCode), DOS_OK);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(run("/bin/false", "", nullptr, &exitCode), DOS_OK);
    EXPECT_EQ(exitCode, 1);

    char prompt[] = "PROMPT=$n$g";
    char* environment[] = {prompt, nullptr};
    // The child sees the environment it was given: it exits with the length of PROMPT.
    EXPECT_EQ(run("/bin/sh", "-c exit${IFS}${#PROMPT}", environment, &exitCode), DOS_OK);
    // The value $n$g is four characters long. The tail is split at blanks, so ${IFS} stands in for
    // them and the shell gets its whole command as one argument.
    EXPECT_EQ(exitCode, 4);
    EXPECT_EQ(run("/bin/sh", "-c kill${IFS}-9${IFS}$$", environment, &exitCode), DOS_OK);
    // Death by a signal is reported as 128 plus its number, here 137.
    EXPECT_EQ(exitCode, 128 + 9);
}

TEST(HostSpawn, TheChildHoldsOnlyTheStandardStreams) {
    const int inherited = ::dup(2);  // no close-on-exec: only the spawn's own closing stops it
    ASSERT_GE(inherited, 3);
    int exitCode = -1;
    // $$ is the shell's own process number, so it looks in its own descriptor list; test exits
    // with 1 when the entry is absent.
    const std::string tail = "-c test${IFS}-e${IFS}/proc/$$/fd/" + std::to_string(inherited);
    EXPECT_EQ(run("/bin/sh", tail, nullptr, &exitCode), DOS_OK);
    EXPECT_EQ(exitCode, 1);
    // The counterpart: standard error is found in the same way, so the 1 above did not come from a
    // faulty path.
    EXPECT_EQ(run("/bin/sh", "-c test${IFS}-e${IFS}/proc/$$/fd/2", nullptr, &exitCode), DOS_OK);
    EXPECT_EQ(exitCode, 0);
    ::close(inherited);
}

TEST(HostSpawn, AProgramThatCannotRunIsRefusedWithDosCodes) {
    TempFolder c;
    c.file("DATA.TXT", "not a program");
    ::chmod((c.path() / "DATA.TXT").c_str(), 0644);
    int exitCode = -1;
    EXPECT_EQ(run(c.path() / "MISSING.COM", "", nullptr, &exitCode), DOS_FILE_NOT_FOUND);
    // The file exists but has no execute permission, which is told apart from a missing one.
    EXPECT_EQ(run(c.path() / "DATA.TXT", "", nullptr, &exitCode), DOS_ACCESS_DENIED);
}

}  // namespace
}  // namespace vantor::dos
