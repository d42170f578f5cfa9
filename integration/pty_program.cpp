/*
 * Runs a program on its own pseudo-terminal, so a test can type to it, wait for its text and
 * compare terminal modes. A reader thread drains the master side into output_ and signals
 * changed_, on which wait_for sleeps; mutex_ guards output_ and closed_. The exit status is
 * collected separately, by whichever call to wait_exit or the destructor reaps the child.
 */
#include "pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vantor::testing {

namespace {

// The modes a fresh pseudo-terminal has, which are those of a terminal window at a shell
// prompt: canonical input, echo, signals, CR-NL translation.
termios usual_modes() {
    int master = -1;
    int slave = -1;
    termios modes{};
    // The pair is opened only to read its modes; if that fails, the modes returned are all zero.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &modes);
        close(slave);
        close(master);
    }
    return modes;
}

}  // namespace

PtyProgram::PtyProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& workDir) {
    startModes_ = usual_modes();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t parent = getpid();
    pid_ = forkpty(&master_, nullptr, &startModes_, &size);
    if (pid_ == 0) {
        // Ends with the test even when the test dies without cleaning up.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died between the fork and prctl would never trigger the death signal; a
        // changed parent process shows that this happened.
        if (getppid() != parent) _exit(127);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the buffers copied from the test.
        _exit(127);
    }
    if (pid_ < 0) return;
    reader_ = std::thread([this] { read_loop(); });
}

PtyProgram::~PtyProgram() {
    // Once reaped, the process number may belong to another process, so exited_ guards the kill. A
    // child that outlasts SIGTERM by three seconds gets SIGKILL and a blocking wait.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGTERM);
        if (wait_exit(std::chrono::milliseconds(3000)) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // The reader uses master_, so it is joined before the descriptor closes. It sees closed_ after
    // at most one 50 ms poll, even when the program prints nothing.
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
}

void PtyProgram::read_loop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
        }
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            // The program closed its side (EIO): nothing more will come. Keep the master open
            // so that the terminal's modes can still be read.
            std::lock_guard lock(mutex_);
            closed_ = true;
            // Wakes wait_for, which would otherwise sit out its whole timeout for text that cannot
            // come.
            changed_.notify_all();
            return;
        }
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
        changed_.notify_all();
    }
}

void PtyProgram::type(const std::string& bytes) {
    if (master_ < 0) return;
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
}

bool PtyProgram::wait_for(const std::string& text, std::chrono::milliseconds timeout,
                          std::size_t from) {
    std::unique_lock lock(mutex_);
    // The wait also ends when the terminal closes, so the text is searched for once more: printed
    // just before the exit, it still counts.
    return changed_.wait_for(lock, timeout, [&] {
        return output_.find(text, from) != std::string::npos || closed_;
    }) && output_.find(text, from) != std::string::npos;
}

std::string PtyProgram::output() {
    std::lock_guard lock(mutex_);
    return output_;
}

int PtyProgram::wait_exit(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls return the stored status. It is the raw
    // waitpid value, to be read with WIFEXITED and its like; -1 means not started or not ended in
    // time.
    if (exited_) return status_;
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            exited_ = true;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

termios PtyProgram::modes() const {
    termios now{};
    // On Linux the master side reports the slave's modes, so this works after the program has
    // gone, as long as master_ is open.
    tcgetattr(master_, &now);
    return now;
}

bool same_terminal_modes(const termios& a, const termios& b, std::string& difference) {
    std::ostringstream out;
    out << std::hex;
    if (a.c_iflag != b.c_iflag) out << "c_iflag " << a.c_iflag << " / " << b.c_iflag << "; ";
    if (a.c_oflag != b.c_oflag) out << "c_oflag " << a.c_oflag << " / " << b.c_oflag << "; ";
    if (a.c_lflag != b.c_lflag) out << "c_lflag " << a.c_lflag << " / " << b.c_lflag << "; ";
    // Of the control flags only the character size is compared, and below only the listed special
    // characters; other differences do not count.
    if ((a.c_cflag & CSIZE) != (b.c_cflag & CSIZE)) out << "character size; ";
    for (int c : {VINTR, VQUIT, VERASE, VKILL, VEOF, VMIN, VTIME, VSUSP})
        if (a.c_cc[c] != b.c_cc[c]) out << "special character " << c << "; ";
    difference = out.str();
    return difference.empty();
}

}  // namespace vantor::testing
