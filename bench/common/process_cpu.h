// The CPU a process has used, from the scheduler's own count of each of its threads
// (/proc/PID/task/*/schedstat, first field: nanoseconds on a CPU), for the benches that measure
// a program from outside.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

// Nanoseconds the threads of process `pid` have run on a CPU so far.
inline unsigned long long process_cpu_ns(int pid) {
    unsigned long long total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long runNs = 0;
        if (in >> runNs) total += runNs;
    }
    return total;
}
