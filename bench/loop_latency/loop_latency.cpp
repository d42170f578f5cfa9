// Round trips from the card's MIDI IN to its MIDI OUT over JACK, as JACK's own
// jack_midi_latency_test measures them: its output into "VANTOR MIDI IN", "VANTOR MIDI OUT" back
// into its input, on a private jackd (dummy driver, 48 kHz, 64 frames a period, real-time where
// the host allows). Through midimon's echo, the same with every core kept busy by another
// program, and through the sequencer's MIDI thru at its main screen. Prints average, lowest and
// highest latency, peak and average jitter, and what was lost; never fails.
//
//   loop_latency_bench [MESSAGES]     (400 by default)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "midi/testing/jack_rig.h"
#include "program_env.h"
#include "pty_program.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

constexpr int PERIOD_FRAMES = 64;

std::map<std::string, std::string> jack_env(const JackServer& server) {
    return {{"VANTOR_MIDI", "jack"},    {"VANTOR_METRONOME", "none"},
            {"VANTOR_SYNTH", "off"},    {"JACK_DEFAULT_SERVER", server.name()},
            {"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}};
}

// The summary lines of jack_midi_latency_test that this bench prints.
void print_figures(const std::string& output) {
    const char* wanted[] = {
        "Average latency",     "Lowest latency", "Highest latency",   "Peak MIDI jitter",
        "Average MIDI jitter", "Messages sent",  "Messages received", "Xruns"};
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end == std::string::npos ? end : end - at);
        for (const char* w : wanted)
            if (line.rfind(w, 0) == 0) std::printf("    %s\n", line.c_str());
        if (end == std::string::npos) break;
        at = end + 1;
    }
}

// jack_midi_latency_test between our two ports; its whole output.
std::string run_latency_test(int messages) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("vantor-latency-" + std::to_string(getpid()));
    {
        ChildProcess test({"jack_midi_latency_test", "-s", std::to_string(messages), "-t", "2",
                           "VANTOR:VANTOR MIDI IN", "VANTOR:VANTOR MIDI OUT"},
                          out);
        for (int waited = 0; waited < 120000 && test.running(); waited += 50)
            std::this_thread::sleep_for(50ms);
        test.stop();
    }
    std::string text = read_file(out);
    std::filesystem::remove(out);
    return text;
}

// Busy programs on every core, for the run under load; ended when it goes.
struct Load {
    std::vector<pid_t> pids;
    Load() {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) pids.push_back(pid);
        }
    }
    ~Load() {
        for (pid_t pid : pids) kill(pid, SIGKILL);
        for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    }
};

void through_midimon(const JackServer& server, int messages, bool loaded) {
    std::printf("through midimon's echo%s:\n",
                loaded ? " with every core busy with another program" : "");
    TempFolder folder("latency");
    PtyProgram midimon(program_path("midimon"), {}, jack_env(server), folder.path());
    if (!midimon.wait_for("Hit any key", 10s) || !wait_for_jack_port("VANTOR:VANTOR MIDI IN")) {
        std::printf("    midimon did not start: %s\n", midimon.output().c_str());
        return;
    }
    midimon.type(" ");
    std::this_thread::sleep_for(500ms);
    std::string result;
    if (loaded) {
        Load load;
        std::this_thread::sleep_for(200ms);
        result = run_latency_test(messages);
    } else {
        result = run_latency_test(messages);
    }
    print_figures(result);
    midimon.type(" ");
}

void through_sequencer(const JackServer& server, int messages) {
    std::printf("through the sequencer's MIDI thru at its main screen:\n");
    TempFolder folder("latency");
    PtyProgram sequencer(program_path("sequencer"), {}, jack_env(server), folder.path());
    if (!sequencer.wait_for("-Help", 10s) || !wait_for_jack_port("VANTOR:VANTOR MIDI IN")) {
        std::printf("    the sequencer did not start: %s\n", sequencer.output().c_str());
        return;
    }
    std::this_thread::sleep_for(500ms);
    print_figures(run_latency_test(messages));
    sequencer.type("\x1b");
    std::this_thread::sleep_for(300ms);
    sequencer.type("y");
}

}  // namespace

int main(int argc, char* argv[]) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 400;
    JackServer server(PERIOD_FRAMES, true);
    if (!server.up()) {
        std::printf("loop_latency: no JACK server: %s\n", server.why().c_str());
        return 0;
    }
    std::printf("loop_latency: jack_midi_latency_test, %d messages of 3 bytes, jackd dummy driver "
                "48 kHz, %d frames a period (%.2f ms), %s\n",
                messages, PERIOD_FRAMES, PERIOD_FRAMES * 1000.0 / 48000,
                server.realtime() ? "real-time" : "normal scheduling");
    through_midimon(server, messages, false);
    through_midimon(server, messages, true);
    through_sequencer(server, messages);
    return 0;
}
