/*
 * Takes snapshots of a process's threads from /proc and turns two of them into rates. The counters
 * are running totals, so a caller reads once before and once after a window and passes both maps
 * to the printing function, which matches threads by id and subtracts.
 */
#include "thread_cpu.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The scheduling policy and real-time priority: fields 41 and 40 of stat, counted from the
// first one after the command name (which may itself hold blanks and parentheses).
std::string scheduling_of(const std::filesystem::path& task) {
    std::ifstream in(task / "stat");
    std::string line;
    std::getline(in, line);
    // The last parenthesis ends the name even if the name holds one: in "7 (a) b) S 1" the fields
    // start at S, two characters past it.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return "?";
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    // f[0] is field 3 (the state): field N is f[N - 3].
    if (f.size() < 39) return "?";
    const int policy = std::stoi(f[38]);
    const std::string& priority = f[37];
    switch (policy) {
    case 0: return "normal";
    case 1: return "FIFO " + priority;
    case 2: return "RR " + priority;
    case 3: return "batch";
    case 5: return "idle";
    default: return "policy " + std::to_string(policy);
    }
}

}  // namespace

std::map<int, ThreadCpu> thread_cpu(int pid) {
    std::map<int, ThreadCpu> threads;
    std::error_code error;
    // With the error code given, a directory that cannot be opened yields no iterations and so an
    // empty map, not an exception.
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        ThreadCpu t;
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, t.name);
        // Only the first number is taken, the nanoseconds spent running.
        std::ifstream(task.path() / "schedstat") >> t.runNs;
        t.scheduling = scheduling_of(task.path());
        std::ifstream status(task.path() / "status");
        // Matching at position 0 keeps out the "nonvoluntary_ctxt_switches:" line; the label is 24
        // characters long, and stoull skips the blank after it.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                t.sleeps = std::stoull(line.substr(24));
        threads[std::stoi(task.path().filename().string())] = t;
    }
    return threads;
}

void print_thread_cpu(int pid, const std::map<int, ThreadCpu>& before,
                      const std::map<int, ThreadCpu>& after, double wallS, double periods,
                      bool withMain) {
    // Walks the later reading, so a thread that ended within the window gets no line.
    for (const auto& [tid, now] : after) {
        if (tid == pid && !withMain) continue;
        const auto then = before.find(tid);
        // A thread started within the window counts from nothing.
        const bool known = then != before.end();
        const unsigned long long ns = now.runNs - (known ? then->second.runNs : 0);
        const unsigned long long sleeps = now.sleeps - (known ? then->second.sleeps : 0);
        // For example, 50,000,000 ns over 2 s and 1500 periods print as 2.500% and 33.33 us a
        // period; 1500 sleeps print as 750 a second.
        std::printf("        thread %d (%s%s, %s): %.3f%% (%.2f us a period, %.0f sleeps a "
                    "second)\n",
                    tid, now.name.c_str(), tid == pid ? ", main" : "", now.scheduling.c_str(),
                    100.0 * static_cast<double>(ns) / 1e9 / wallS,
                    static_cast<double>(ns) / 1e3 / periods, static_cast<double>(sleeps) / wallS);
    }
}
