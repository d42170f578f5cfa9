// Each thread of a process apart: its name, its scheduling class and the CPU it has used
// (/proc/PID/task/TID/comm, stat and schedstat), to tell a JACK client's process thread from
// its other threads, and whether it really runs real-time.
#pragma once
#include <map>
#include <string>

struct ThreadCpu {
    std::string name;
    std::string scheduling;  // "normal", "FIFO 70", ...
    unsigned long long runNs = 0;
};

// The threads of `pid` now, by thread id.
std::map<int, ThreadCpu> thread_cpu(int pid);

// One line per thread of `pid` with the CPU it used between the two readings, as a share of a
// core over `wallS` and in microseconds per period over `periods`; the main thread is left out
// when `withMain` is false (its figure is printed elsewhere).
void print_thread_cpu(int pid, const std::map<int, ThreadCpu>& before,
                      const std::map<int, ThreadCpu>& after, double wallS, double periods,
                      bool withMain);
