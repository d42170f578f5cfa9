/*
 * Drives tmux by running one command line per action through sh and taking its standard output as
 * the answer. The commands share `socket_`, so they reach this object's own server. The
 * constructor starts that server before it sets options or asks for the socket's path, and the
 * destructor ends it. Exit statuses are not looked at, so a failed command shows only in its
 * output, if at all.
 */
#include "screen/testing/tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

std::string run(const std::string& command) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

}  // namespace

// Inside single quotes sh takes every character literally except the quote itself, which has to
// close the quoting, add an escaped quote and open it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The process id and the object's address give sessions that exist at the same time different
// servers.
TmuxSession::TmuxSession(const std::string& command, int columns, int rows)
    : socket_("vantor-test-" + std::to_string(getpid()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this))) {
    tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " " + shell_quote(command));
    // The pane keeps its size when no client is attached.
    tmux("set-option -g window-size manual");
    // Asked while the server runs: the destructor needs the path after the server is gone.
    socketPath_ = tmux("display-message -p '#{socket_path}'");
    while (!socketPath_.empty() && (socketPath_.back() == '\n' || socketPath_.back() == '\r'))
        socketPath_.pop_back();
}

TmuxSession::~TmuxSession() {
    tmux("kill-server");
    // The server leaves its socket file behind; a test run must not.
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

std::string TmuxSession::tmux(const std::string& arguments) const {
    return run(std::string(TMUX_PROGRAM) + " -u -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        tmux("send-keys -t 0 " + shell_quote(key));
        // One key per write, as a user types: the terminal decoder sees each on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
}

void TmuxSession::resize(int columns, int rows) {
    tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

int TmuxSession::pane_child() const {
    const std::string shell = tmux("display-message -p -t 0 '#{pane_pid}'");
    const int pid = std::atoi(shell.c_str());
    // Empty output makes atoi return 0, which counts as no pane.
    if (pid <= 0) return -1;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    int child = -1;
    // Takes the first id listed. A failed read can store 0 in `child`, hence the explicit -1.
    return children >> child ? child : -1;
}

std::string TmuxSession::screen() const { return tmux("capture-pane -p -t 0"); }

std::string TmuxSession::screen_with_attributes() const { return tmux("capture-pane -p -e -t 0"); }

// Looks about every 50 ms; a time-out of zero or less returns false without a look.
bool TmuxSession::wait_for(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
