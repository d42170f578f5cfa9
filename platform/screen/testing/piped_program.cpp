/*
 * Runs a program as a child process with one pipe on its standard input and another on its
 * standard output. Whatever is read collects in `read_` and stays there, so a search also finds
 * text that came earlier. end() belongs last: it drains the output, then reaps the child. If a
 * pipe cannot be made, the descriptors and the child stay at -1 and the calls fail or do nothing.
 */
#include "screen/testing/piped_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

PipedProgram::PipedProgram(const std::string& path, const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
    int keys[2];
    int output[2];
    if (pipe2(keys, O_CLOEXEC) != 0) return;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(keys[0]);
        close(keys[1]);
        return;
    }
    child_ = fork();
    if (child_ == 0) {
        dup2(keys[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        const int none = open("/dev/null", O_WRONLY);
        dup2(none, STDERR_FILENO);
        unsetenv("VANTOR_SCRIPT");
        setenv("VANTOR_MIDI", "none", 1);
        // Set after the two defaults above, so a caller's value for the same name wins.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails; end() then reports 127.
        _exit(127);
    }
    // While this process held output[1] itself, reading would never see the end of the output.
    close(keys[0]);
    close(output[1]);
    keys_ = keys[1];
    output_ = output[0];
}

PipedProgram::~PipedProgram() {
    if (keys_ >= 0) close(keys_);
    if (output_ >= 0) close(output_);
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
}

void PipedProgram::type(const std::string& keys) {
    if (keys_ < 0) return;
    [[maybe_unused]] const ssize_t n = write(keys_, keys.data(), keys.size());
}

bool PipedProgram::read_until(const std::string& text) {
    if (output_ < 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read_.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{output_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char bytes[4096];
        const ssize_t n = read(output_, bytes, sizeof bytes);
        if (n <= 0) return false;
        read_.append(bytes, static_cast<std::size_t>(n));
    }
    return true;
}

int PipedProgram::end() {
    // The leading NUL makes a text not expected in the output, so this reads on until the output
    // closes or ten seconds pass.
    while (read_until(std::string(1, '\0') + "the end")) {}
    if (child_ <= 0) return -1;
    int status = 0;
    const pid_t done = waitpid(child_, &status, 0);
    // Keeps the destructor from killing a process id that, once reaped, may belong to another
    // process.
    child_ = -1;
    if (done <= 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
