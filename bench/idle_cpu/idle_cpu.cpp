// How much CPU the emulated PC takes while a program only waits for a key, in real time on a
// terminal (a pseudo-terminal here): the probe blocked in the BIOS key read and looping on "is
// a key waiting?", and midimon monitoring (its loop asks for a key and looks at its ring, MIDI
// off). Goal: at most 0.3% of a core each. Prints figures; never fails.
//
//   idle_cpu_bench [SECONDS]     (10 by default)
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/process_cpu.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time the process has used so far, all its threads, from the scheduler's own count.
double cpu_seconds(pid_t pid) { return static_cast<double>(process_cpu_ns(pid)) / 1e9; }

// Reads what the program sends to its terminal so that it never blocks on a full pty,
// for `seconds`; true when `text` was seen (searched in what came during this call).
bool drain(int master, double seconds, const char* text = nullptr) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::string seen;
    bool found = false;
    while (Clock::now() < end) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return found;
        if (text != nullptr && !found) {
            seen.append(buffer, static_cast<std::size_t>(n));
            if (seen.find(text) != std::string::npos) return true;
        }
    }
    return found;
}

struct Figures {
    double windowCpu = -1;  // seconds of CPU during the measured wait
    double windowWall = 0;
    double totalCpu = -1;  // getrusage of the child over its whole run
    double totalWall = 0;
    int status = -1;
};

// A program on the terminal: `argv`, ready when `readyText` has appeared, then `keys` typed
// and half a second left to settle before the window.
struct Run {
    std::vector<std::string> argv;
    const char* readyText;
    const char* keys;
};

Figures measure(const Run& run, double seconds) {
    Figures f;
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const auto started = Clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return f;
    }
    if (child == 0) {
        setenv("VANTOR_MIDI", "none", 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> argv;
        for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (!drain(master, 5.0, run.readyText))
        std::fprintf(stderr, "idle_cpu: %s did not get ready\n", run.argv[0].c_str());
    if (*run.keys != '\0') {
        [[maybe_unused]] ssize_t typed = write(master, run.keys, std::strlen(run.keys));
    }
    drain(master, 0.5);  // let the last draw settle

    const double before = cpu_seconds(child);
    const auto windowStart = Clock::now();
    drain(master, seconds);
    f.windowWall = std::chrono::duration<double>(Clock::now() - windowStart).count();
    f.windowCpu = cpu_seconds(child) - before;

    // Esc ends both programs.
    [[maybe_unused]] ssize_t n = write(master, "\x1b", 1);
    rusage usage{};
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    pid_t done = 0;
    while ((done = wait4(child, &f.status, WNOHANG, &usage)) == 0 && Clock::now() < deadline)
        drain(master, 0.05);
    if (done == 0) {
        kill(child, SIGKILL);
        wait4(child, &f.status, 0, &usage);
        std::fprintf(stderr, "idle_cpu: %s did not end on Esc\n", run.argv[0].c_str());
    }
    close(master);
    f.totalWall = std::chrono::duration<double>(Clock::now() - started).count();
    f.totalCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return f;
}

void report(const char* what, const Figures& f) {
    std::printf("%-42s %7.3f%% of a core  (%.1f ms CPU in %.1f s)\n", what,
                100.0 * f.windowCpu / f.windowWall, f.windowCpu * 1e3, f.windowWall);
    std::printf(
        "%-42s %7.3f%% of a core  (%.1f ms CPU in %.1f s, start-up included; exit status %d)\n",
        "  whole run (getrusage of the child)", 100.0 * f.totalCpu / f.totalWall, f.totalCpu * 1e3,
        f.totalWall, WIFEXITED(f.status) ? WEXITSTATUS(f.status) : -1);
}

}  // namespace

int main(int argc, char* argv[]) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::printf("idle_cpu: programs on an 80x25 pseudo-terminal, waiting %.0f s for a key (goal: "
                "at most 0.3%% of a core)\n",
                seconds);
    // The probe draws its screen, waits its start delay and shows "ready".
    report("blocked in the BIOS key read", measure({{PROBE_PROGRAM}, "ready", ""}, seconds));
    report("looping on \"is a key waiting?\"",
           measure({{PROBE_PROGRAM, "poll"}, "ready", ""}, seconds));
    // The monitor resets the card, asks for a key, then monitors until the next one.
    report("midimon monitoring", measure({{MIDIMON_PROGRAM}, "Hit any key", " "}, seconds));
    return 0;
}
