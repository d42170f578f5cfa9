// The ALSA tools as the tests' peers (aplaymidi, aseqdump, arecordmidi, aconnect), each a child
// process with its output in a file, and the programs of the suite with their jacks on ALSA.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantor::testing {

class ToolRun {
public:
    // Starts `args` (the program by name, found on PATH) with stdout and stderr to `output`.
    ToolRun(const std::vector<std::string>& args, std::string output);
    // Ends the tool if it still runs and reaps it.
    ~ToolRun();
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    // Its wait status once it ended by itself, or -1 after `timeout`.
    int wait(std::chrono::milliseconds timeout);
    // Ends it as Ctrl+C would (the recorders then finish their files); its wait status.
    int interrupt();
    [[nodiscard]] std::string output() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string output_;
};

// Runs `args` to its end (at most `timeout`); its wait status (-1 on time-out) and output.
int run_tool(const std::vector<std::string>& args, std::string& output,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The number of the sequencer client called `name` as `aconnect -l` lists it, if there is one.
std::optional<int> alsa_client(const std::string& name);
// Waits until `aconnect -l` lists the client `name`.
bool wait_for_alsa_client(const std::string& name, std::chrono::milliseconds timeout);

// The environment that puts a program's jacks on ALSA, plus `more`.
std::map<std::string, std::string> alsa_program_env(std::map<std::string, std::string> more = {});

std::string read_text(const std::string& path);

}  // namespace vantor::testing
