// Each thread of a process apart: its name, its scheduling class and the CPU it has used
// (/proc/PID/task/TID/comm, stat and schedstat), to tell a JACK client's process thread from
// its other threads, whether it really runs real-time, and how many cycles it really ran
// (/proc/PID/task/TID/status, voluntary_ctxt_switches).
#pragma once
#include <map>
#include <string>

struct ThreadCpu {
    std::string name;
    std::string scheduling;  // "normal", "FIFO 70", ...
    unsigned long long runNs = 0;
    unsigned long long sleeps = 0;  // times it went to sleep: a JACK process thread, once a cycle
};

// The threads of `pid` now, by thread id.
std::map<int, ThreadCpu> thread_cpu(int pid);

// One line per thread of `pid` with the CPU it used between the two readings, as a share of a
// core over `wallS`, in microseconds per period over `periods`, and how often it slept (a
// process thread that slept less often than the periods came has missed cycles); the main
// thread is left out
// when `withMain` is false (its figure is printed elsewhere).
void print_thread_cpu(int pid, const std::map<int, ThreadCpu>& before,
                      const std::map<int, ThreadCpu>& after, double wallS, double periods,
                      bool withMain);
