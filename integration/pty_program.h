// A program binary of the suite on a pseudo-terminal of its own, as a user would start it in
// a terminal: its output is collected as it comes, keys are typed into it, and the terminal's
// modes can be compared with what they were before it ran.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantor::testing {

class PtyProgram {
public:
    // Starts `program` (a path) with `args` on an 80x25 terminal in the terminal's usual cooked
    // modes, in `workDir`, with `env` added to this process's environment.
    PtyProgram(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& workDir);
    // Ends the program if it still runs (TERM, then KILL) and reaps it.
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0 || exited_; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    void type(const std::string& bytes);
    // Waits until the output so far holds `text` (searched from `from` on); false on time-out.
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout, std::size_t from = 0);
    [[nodiscard]] std::string output();
    // Waits for the program to end by itself; its wait status, or -1 on time-out.
    int wait_exit(std::chrono::milliseconds timeout);
    // The terminal's modes now and as they were given to the program at its start.
    [[nodiscard]] termios modes() const;
    [[nodiscard]] const termios& modes_at_start() const { return startModes_; }

private:
    void read_loop();

    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    bool exited_ = false;
    termios startModes_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    bool closed_ = false;
    std::thread reader_;
};

// The modes a program must leave behind as it found them: line editing, echo, signals,
// input and output translation, and the special characters.
bool same_terminal_modes(const termios& a, const termios& b, std::string& difference);

}  // namespace vantor::testing
