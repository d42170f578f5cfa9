// Runs a program of the suite on a scripted machine and collects what it produced, for tests.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantor::testing {

struct ScenarioResult {
    int exitStatus = -1;        // the process's exit status; 3 = power-off; -1 = killed or failed
    std::string out;            // the program's standard output
    std::string err;            // its standard error
    std::filesystem::path dir;  // script.txt, trace/ and the program's current directory (C:)

    std::string trace(const std::string& file) const;  // "" when the file is missing
    std::string screen(int n) const { return trace("screen-" + std::to_string(n) + ".txt"); }
    std::string attributes(int n) const { return trace("screen-" + std::to_string(n) + ".attr"); }
    std::string file(const std::string& relative) const;  // a file the program wrote, "" if none

    std::shared_ptr<void>
        cleanup;  // removes `dir` when the last copy goes (VANTOR_KEEP_RUNS=1 keeps it)
};

// A whole file as it is on disk; "" when it is missing.
std::string read_text(const std::filesystem::path& path);

// The path of a built program ("sequencer" -> BUILD/bin/sequencer).
std::string program_path(const std::string& program);

// Runs PROGRAM with VANTOR_SCRIPT and VANTOR_TRACE set, in a fresh folder holding `files`
// (relative name -> content), standard input from /dev/null, killed after `timeoutSeconds`.
ScenarioResult run_scenario(const std::string& program, const std::string& script,
                            const std::vector<std::string>& args = {},
                            const std::map<std::string, std::string>& files = {},
                            int timeoutSeconds = 120);

}  // namespace vantor::testing
