/*
 * Runs a program as a child process in a fresh temporary folder and gathers its exit status and
 * output. run_scenario writes the inputs, forks, sends the child's output streams to files, waits
 * up to a deadline and reads those files back. The result's trace and file read from the same
 * folder on demand, so they need it to exist still when they are called.
 */
#include "scenario/testing/scenario_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace vantor::testing {

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& content) {
    // Lets a name in `files` contain folders, such as "songs/a.txt".
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ScenarioResult::trace(const std::string& file) const {
    return read_text(dir / "trace" / file);
}

std::string ScenarioResult::file(const std::string& relative) const {
    return read_text(dir / relative);
}

std::string program_path(const std::string& program) {
    // The environment variable, when set, takes precedence over the folder compiled in.
    if (const char* bin = std::getenv("VANTOR_BIN_DIR")) return std::string(bin) + "/" + program;
    return std::string(VANTOR_BIN_DIR) + "/" + program;
}

ScenarioResult run_scenario(const std::string& program, const std::string& script,
                            const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& files, int timeoutSeconds) {
    ScenarioResult result;
    std::string pattern = (fs::temp_directory_path() / "vantor-run-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real path. On failure the
    // result goes back with its default status of -1.
    if (!mkdtemp(pattern.data())) return result;
    result.dir = pattern;
    const fs::path dir = result.dir;
    // A shared_ptr runs its deleter even for a null pointer, so this one serves purely as a
    // last-copy hook. The lambda holds its own copy of the path, and the error_code overload
    // reports a failed removal without throwing from the deleter.
    if (!std::getenv("VANTOR_KEEP_RUNS"))
        result.cleanup = std::shared_ptr<void>(nullptr, [dir](void*) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        });
    for (const auto& [name, content] : files) write_file(dir / name, content);
    // Written last, so it replaces an entry of `files` with the same name.
    write_file(dir / "script.txt", script);

    const std::string path = program_path(program);
    const std::string scriptPath = (dir / "script.txt").string();
    const std::string tracePath = (dir / "trace").string();
    const std::string outPath = (dir / ".stdout").string();
    const std::string errPath = (dir / ".stderr").string();

    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        // From here the child leaves only through execv or _exit, which skips the exit handlers
        // and stdio buffers inherited from the test process. A failed chdir or execv therefore
        // shows as status 126 or 127, not -1.
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("VANTOR_SCRIPT", scriptPath.c_str(), 1);
        setenv("VANTOR_TRACE", tracePath.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Woken the moment the program ends (most runs take a few milliseconds); without a pidfd
    // the wait looks every 2 ms.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    for (;;) {
        // Checked before the deadline, so a program that ended during the last wait still counts
        // as finished.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            // The blocking waitpid collects the killed child so that no zombie stays behind; -1
            // then marks the timeout for the status test below.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        if (ended >= 0) {
            pollfd p{ended, POLLIN, 0};
            // Rounded up, because 0.4 ms cut to 0 would make poll return at once and the loop
            // spin. The cap of 1000 ms keeps the value within an int; a longer wait just takes
            // more rounds.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            (void)poll(&p, 1, static_cast<int>(std::min<long long>(ms, 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (ended >= 0) close(ended);
    // Death by a signal also gives -1, as WIFEXITED is false for it.
    result.exitStatus = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    result.out = read_text(outPath);
    result.err = read_text(errPath);
    return result;
}

}  // namespace vantor::testing
