// virtual_speed: how much faster than real time scripted runs go. Runs whole programs on
// scripted machines and prints the machine time a run covered against the host time it took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "scenario/testing/scenario_run.h"

namespace {

struct Case {
    const char* what;
    const char* program;
    std::string script;
    double machineSeconds;  // how far the script takes the machine
};

// A minute of a keyboard player: a note on and off every 50 ms into the monitor.
std::string monitor_minute() {
    std::string s = "at 100 key Space\n";
    for (int t = 200; t < 60200; t += 50)
        s += "at " + std::to_string(t) + " midi 90 3C 40 80 3C 00\n";
    return s + "at 60300 key Space\n";
}

// The diagnostics from start to verdict with the loop cable (continuity, metronome, the
// 1000-tick timer; record test skipped).
std::string diagnostics_run() {
    return "cable\nat 10 key Space\nat 200 key Space\nat 1500 key Space\nat 2000 key Space\n"
           "at 2200 key Space\nat 3500 key Space\nat 3600 key y\nat 3800 key Space\nat 4000 key "
           "Space\n"
           "at 13000 key Space\nat 13200 key n\nat 13400 key Space\n";
}

// The sequencer recording a 20-second take of notes, playing it back, pausing and quitting.
std::string sequencer_take() {
    std::string s = "at 100 key r\nat 200 key Space\n";
    for (int t = 3000; t < 23000; t += 125)
        s += "at " + std::to_string(t) + " midi 90 40 50 80 40 00\n";
    // Space pauses; a key after the pause prompt's releases ends playback; then Esc, Y quits.
    s +=
        "at 23000 key Space\nat 26000 key 1\nat 26500 key p\nat 40000 key Space\nat 41000 key Esc\n"
        "at 41500 key Esc\nat 42000 key y\n";
    return s;
}

}  // namespace

int main() {
    const Case cases[] = {
        {"midimon, a minute of notes", "midimon", monitor_minute(), 60.3},
        {"cardtest, start to verdict", "cardtest", diagnostics_run(), 13.4},
        {"sequencer, 20 s take and playback", "sequencer", sequencer_take(), 42.0},
    };
    // Each figure is the median of RUNS runs (the best in brackets): a shared host slows single
    // runs down by a good part now and then.
    constexpr int RUNS = 7;
    std::printf("virtual_speed: scripted runs, machine time covered against host time taken "
                "(median of %d, best in brackets)\n",
                RUNS);
    const auto hostSeconds = [](const char* program, const std::string& script,
                                vantor::testing::ScenarioResult* result = nullptr) {
        const auto start = std::chrono::steady_clock::now();
        auto r = vantor::testing::run_scenario(program, script);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result) *result = std::move(r);
        return seconds;
    };
    const auto medianAndBest = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::pair{v[v.size() / 2], v.front()};
    };
    for (const Case& c : cases) {
        // What starting and ending the program costs alone (loading it and its libraries, the
        // trace folder): a script that stops at once.
        std::vector<double> startUps;
        std::vector<double> runs;
        vantor::testing::ScenarioResult r;
        for (int i = 0; i < RUNS; ++i) {
            startUps.push_back(hostSeconds(c.program, "at 0 stop\n"));
            runs.push_back(hostSeconds(c.program, c.script, &r));
        }
        const auto [startUp, bestStartUp] = medianAndBest(startUps);
        const auto [host, best] = medianAndBest(runs);
        // A run that ends by the script's end says where on standard error.
        double machine = c.machineSeconds;
        if (const auto at = r.err.find("power off at "); at != std::string::npos)
            machine = std::stod(r.err.substr(at + 13)) / 1000.0;
        std::printf("%-38s %6.1f s of machine time in %6.4f s (%6.4f): %6.0fx real time (%6.0fx) "
                    "(exit %d)\n",
                    c.what, machine, host, best, machine / host, machine / best, r.exitStatus);
        std::printf("%-38s start-up and end alone %6.4f s (%6.4f); the run less them: %6.0fx\n", "",
                    startUp, bestStartUp, host > startUp ? machine / (host - startUp) : 0.0);
    }
    return 0;
}
