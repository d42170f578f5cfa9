// What the console tests share: a folder for a run of the probe's teletype console, a command
// interpreter for its 's' key (a line on each of its streams), and the text every run starts
// with.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace console_run {

namespace fs = std::filesystem;

struct RunDir {
    fs::path path;
    RunDir() {
        char name[] = "/tmp/vantor-console-XXXXXX";
        path = mkdtemp(name);
    }
    ~RunDir() { fs::remove_all(path); }
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;
};

inline fs::path write_shell(const RunDir& dir) {
    const fs::path shell = dir.path / "shell.sh";
    std::ofstream(shell) << "#!/bin/sh\necho child out\necho child err >&2\nexit 4\n";
    fs::permissions(shell, fs::perms::owner_all);
    return shell;
}

inline int wait_status(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The clear-screen (a line end off a terminal) and the greeting.
inline const std::string START =
    "\nVANTOR probe console \u2554\u2550\u2557\nPress keys, Esc ends.\n";

}  // namespace console_run
