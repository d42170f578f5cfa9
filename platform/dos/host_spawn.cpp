/*
 * Finds a host program for a DOS name, starts it as a child process and sees it through to its
 * end. A caller resolves the name with find_program, cuts the command tail into words with
 * split_arguments and passes both to Child::spawn; after that either wait collects the exit code
 * or hang_up ends the child. The process id and its pidfd are the state these share: an id of -1
 * means there is no child to wait for or signal. Both looks at the child are non-blocking, so the
 * pause between them comes from the idle routine or from wait_child_fd.
 */
#include "dos/host_spawn.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "api/dos.h"
#include "dos/dos_path.h"
#include "dos/host_errors.h"

namespace vantor::dos {

namespace {

// Follows symbolic links and does not ask for execute permission; only the PATH search adds that
// test, so elsewhere a refusal comes from the spawn itself.
bool runnable_file(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Takes the number posix_spawn returns, not errno.
int spawn_error(int error) {
    switch (error) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOEXEC: return DOS_INVALID_FORMAT;
    case E2BIG: return DOS_INVALID_ENVIRONMENT;
    case ENOMEM:
    case EAGAIN: return DOS_INSUFFICIENT_MEMORY;
    default: return dos_error_from_errno(error, true);
    }
}

}  // namespace

std::optional<std::filesystem::path>
find_program(const DriveTable& drives, std::string_view program, const char* searchPath) {
    if (program.empty()) return std::nullopt;
    const HostLookup lookup = map_dos_path(drives, program);
    if (lookup.error == DOS_OK && lookup.hostName && runnable_file(lookup.host_path()))
        return lookup.host_path();
    // Past this point the name is tried as a host name, which a backslash or a drive letter rules
    // out.
    if (program.find_first_of("\\:") != std::string_view::npos) return std::nullopt;
    if (program.find('/') != std::string_view::npos) {
        const std::filesystem::path host(program);
        return runnable_file(host) ? std::optional(host) : std::nullopt;
    }
    std::string_view folders = searchPath ? searchPath : "";
    while (true) {
        // With "/usr/bin:/bin" the first pass tries "/usr/bin" and drops nine characters; the
        // second finds no colon, takes "/bin" whole and is the last.
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // An empty PATH entry is the current folder, as the host's shells read it.
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : folder) / program;
        if (runnable_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

std::vector<std::string> split_arguments(std::string_view tail) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
        // Trailing blanks leave i equal to start, so they add no empty word.
        if (i > start) words.emplace_back(tail.substr(start, i - start));
    }
    return words;
}

Child::~Child() {
    if (pidfd_ >= 0) ::close(pidfd_);
}

int Child::spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 char* const* environment) {
    std::vector<std::string> words;
    words.push_back(program.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of words, which must stay unchanged until posix_spawn
    // returns.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The parent ignores the terminal's interrupt keys while the child has the terminal (as
    // system() does); the child gets them back, with no signal blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);  // the machine takes a file-size limit as a short write
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn ignores the signal sets stored above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // The child gets the standard streams only: the machine's own descriptors (its wake-up,
    // the MIDI ports, open DOS files) are not the shell's to hold open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const int error =
        ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // A failed spawn leaves the id unspecified; -1 makes wait and hang_up return at once.
        pid_ = -1;
        return spawn_error(error);
    }
    // Where the host refuses a pidfd this is -1, and wait_child_fd sleeps instead of polling.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    return DOS_OK;
}

int Child::wait(const std::function<void(int)>& idle) {
    if (pid_ < 0) return -1;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Once reaped, the id may be given to another process, so it must not be signalled
            // again.
            pid_ = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // A child killed by signal 9 gives 137.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (done < 0 && errno != EINTR) {  // reaped elsewhere (SIGCHLD ignored): no code to give
            pid_ = -1;
            return 0;
        }
        idle(pidfd_);
    }
}

void Child::hang_up(Nanos grace) {
    if (pid_ < 0) return;
    const pid_t group = ::getpgid(pid_);
    // A stopped child acts on the hangup only once SIGCONT lets it run.
    for (int sig : {SIGHUP, SIGCONT}) {
        // A child still in the caller's own group is signalled alone, or the caller would be hit
        // too.
        if (group > 0 && group != ::getpgrp()) ::kill(-group, sig);
        ::kill(pid_, sig);
    }
    const Nanos step = 10 * NS_PER_MS;
    // A grace of 50 ms gives five looks; a grace of zero goes straight to SIGKILL.
    for (Nanos waited = 0; waited < grace; waited += step) {
        if (::waitpid(pid_, nullptr, WNOHANG) != 0) {
            pid_ = -1;
            return;
        }
        wait_child_fd(pidfd_, step);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void wait_child_fd(int pidfd, Nanos timeout) {
    // The nanosecond part must stay below one second: 1.5 s becomes 1 and 500,000,000.
    const timespec wait{static_cast<time_t>(timeout / NS_PER_S),
                        static_cast<long>(timeout % NS_PER_S)};
    if (pidfd < 0) {
        ::nanosleep(&wait, nullptr);
        return;
    }
    // A pidfd turns readable when its process ends; the result is ignored because callers ask
    // waitpid themselves.
    pollfd fd{pidfd, POLLIN, 0};
    ::ppoll(&fd, 1, &wait, nullptr);
}

}  // namespace vantor::dos
