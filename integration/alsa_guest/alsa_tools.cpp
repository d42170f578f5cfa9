/*
 * Runs command-line tools as child processes with their output in files, and finds sequencer
 * clients by parsing what aconnect prints. A ToolRun starts its child in the constructor; wait and
 * interrupt collect its status, and the destructor kills and reaps a child that is still there.
 * run_tool wraps one such run around a temporary file, and the client lookups are built on it.
 * Statuses are raw wait statuses, with -1 for none.
 */
#include "alsa_tools.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace vantor::testing {
namespace {

// Polls every 10 ms, and at least once even with a zero timeout. A time-out and a waitpid error
// both give -1.
int wait_for(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 || std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

ToolRun::ToolRun(const std::vector<std::string>& args, std::string output)
    : output_(std::move(output)) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Must follow the opening of descriptor 1: stderr becomes a duplicate of it, so both streams
    // share one file position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ToolRun::~ToolRun() {
    // kill() with 0 or -1 would signal a whole group of processes, not one child.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

int ToolRun::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return status_;
    status_ = wait_for(pid_, timeout);
    // Once reaped, the number may be reused by the system, so it is forgotten; later calls return
    // the stored status. After a time-out it is kept, and wait can be called again.
    if (status_ != -1) pid_ = -1;
    return status_;
}

int ToolRun::interrupt() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGINT);
    return wait(std::chrono::seconds(5));
}

std::string ToolRun::output() const { return read_text(output_); }

int run_tool(const std::vector<std::string>& args, std::string& output,
             std::chrono::milliseconds timeout) {
    char path[] = "/tmp/vantor-tool-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    close(fd);
    int status = -1;
    {
        // The inner scope ends the run before the file is read and removed, so a tool that timed
        // out is killed first.
        ToolRun run(args, path);
        status = run.wait(timeout);
    }
    output = read_text(path);
    unlink(path);
    return status;
}

std::optional<int> alsa_client(const std::string& name) {
    std::string listing;
    if (run_tool({"aconnect", "-l"}, listing) != 0) return std::nullopt;
    // "client 14: 'Midi Through'" yields 14 and the name, which must then match in full, not just
    // at its start.
    const std::regex line("client ([0-9]+): '([^']*)'");
    for (std::sregex_iterator it(listing.begin(), listing.end(), line), end; it != end; ++it)
        if ((*it)[2] == name) return std::stoi((*it)[1]);
    return std::nullopt;
}

bool wait_for_alsa_client(const std::string& name, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (alsa_client(name)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::map<std::string, std::string> alsa_program_env(std::map<std::string, std::string> more) {
    std::map<std::string, std::string> env = {
        {"VANTOR_MIDI", "alsa"},
        {"TERM", "xterm-256color"},
        {"LC_ALL", "C.UTF-8"},
    };
    // Entries in `more` replace defaults of the same name.
    for (auto& [k, v] : more) env[k] = v;
    return env;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vantor::testing
