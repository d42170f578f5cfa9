// The console's text on a file, which it writes in large pieces: it keeps its place among the
// other writers of the same file (DOS handle output, a program run from the shell, the
// platform's power-off line), and nothing is lost at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <utility>

#include "console_probe_run.h"
#include "scenario/testing/scenario_run.h"

namespace {

using namespace console_run;
using vantor::testing::program_path;
using vantor::testing::read_text;

// The probe's console on a scripted machine with standard output and error in one file (as
// `2>&1` makes them): the status and the file.
std::pair<int, std::string> run_scripted_into_one_file(const std::string& script) {
    RunDir dir;
    std::ofstream(dir.path / "script.txt") << script;
    const fs::path shell = write_shell(dir);
    const fs::path output = dir.path / "output";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        setenv("VANTOR_SCRIPT", (dir.path / "script.txt").c_str(), 1);
        setenv("VANTOR_TRACE", (dir.path / "trace").c_str(), 1);
        setenv("COMSPEC", shell.c_str(), 1);
        const std::string probe = program_path("vantor_probe");
        execl(probe.c_str(), probe.c_str(), "tty", static_cast<char*>(nullptr));
        _exit(127);
    }
    const int status = wait_status(child);
    return {status, read_text(output)};
}

const std::string HANDLES = "console, then handle 1: handle 1\n"
                            "console, then handle 2: handle 2\n"
                            "console after the handles\n";
const std::string SHELL = "console before the shell\n"
                          "child out\nchild err\n"
                          "console after the shell: error 0, exit 4\n";

TEST(ConsoleOnAFile, KeepsItsPlaceAmongTheFilesOtherWritersAndLosesNothingAtTheEnd) {
    const std::string keys = "at 150 key a\nat 200 key w\nat 250 key s\nat 300 key b\n";
    // An orderly end: the last words are the program's own.
    {
        const auto [status, text] = run_scripted_into_one_file(keys + "at 400 key Esc\n");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(text, START + "key 61\n" + HANDLES + SHELL + "key 62\nbye\n");
    }
    // The script ends while the program waits for a key: everything it wrote comes before the
    // power-off line.
    {
        const auto [status, text] = run_scripted_into_one_file(keys);
        EXPECT_EQ(status, 3);
        const std::string before = START + "key 61\n" + HANDLES + SHELL + "key 62\n";
        ASSERT_EQ(text.substr(0, before.size()), before) << text;
        EXPECT_TRUE(std::regex_match(text.substr(before.size()),
                                     std::regex("vantor: power off at [0-9.]+ ms: [^\n]*\n")))
            << text;
    }
}

}  // namespace
