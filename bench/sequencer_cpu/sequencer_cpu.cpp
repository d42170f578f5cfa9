// How much CPU the sequencer takes in real time on a terminal (an 80x25 tmux pane, MIDI off):
// waiting at the main screen, playing a dense four-track song (sixteenth notes on every track,
// all looping, tempo 200; opened with F3 and played with P), recording with nothing playing
// along, and recording while that song plays along; also the record-ready state and the pause,
// which wait for a key (the pause blocked in the key read, record-ready asking "is a key
// waiting?" on every pass of its loop). The figure is the program's own CPU time from the
// scheduler (/proc/PID/task/*/schedstat) over a window of wall time. Goals: under 1% of a core
// idle at the main screen, under 5% playing. Then the same song over JACK (a private jackd,
// dummy driver, 64 frames a period at 48 kHz, real-time where the host allows): idle at the main
// screen (goal: at most 0.3%) and playing (goal: at most 2% for the whole process), with the
// main thread and each other thread (JACK's process thread among them) apart, their scheduling
// class, and the cost per period. Beside it, over the same windows (idle, and playing a second
// time), what the same server costs any client: the smallest JACK client there can be (this
// bench re-executed as one; with the sequencer's two MIDI ports and with none) and
// jack_midiseq, whole process and per thread. Prints figures; never fails.
//
//   sequencer_cpu_bench [SECONDS [jack [normal]]]
//       SECONDS: each window, 10 by default; jack: the JACK windows only; normal: jackd
//       without real-time scheduling
//   taskset -c N sequencer_cpu_bench ...      (all of it, server and clients, on one CPU)
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/process_cpu.h"
#include "dense_song.h"
#include "midi/testing/jack_rig.h"
#include "sequencer_pane.h"
#include "smallest_jack_client.h"
#include "thread_cpu.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int STATUS_ROW = 23;

unsigned long long cpu_ns(int pid) { return process_cpu_ns(pid); }

// Nanoseconds the process's main thread has run, and how often it has gone to sleep.
unsigned long long main_thread_ns(int pid) {
    const std::string p = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::ifstream in(p + "/schedstat");
    unsigned long long runNs = 0;
    in >> runNs;
    return runNs;
}
unsigned long long main_thread_sleeps(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stoull(line.substr(24));
    return 0;
}

struct Window {
    double cpuMs = 0;
    double mainMs = 0;  // of it, the main thread (the machine)
    double mainSleeps = 0;
    double wallS = 0;
    [[nodiscard]] double percent() const { return wallS > 0 ? 100.0 * cpuMs / 1e3 / wallS : 0; }
    [[nodiscard]] double main_percent() const {
        return wallS > 0 ? 100.0 * mainMs / 1e3 / wallS : 0;
    }
};

Window measure(int pid, double seconds) {
    const unsigned long long before = cpu_ns(pid), mainBefore = main_thread_ns(pid),
                             sleepsBefore = main_thread_sleeps(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    Window w;
    w.wallS = std::chrono::duration<double>(Clock::now() - start).count();
    w.cpuMs = static_cast<double>(cpu_ns(pid) - before) / 1e6;
    w.mainMs = static_cast<double>(main_thread_ns(pid) - mainBefore) / 1e6;
    w.mainSleeps = static_cast<double>(main_thread_sleeps(pid) - sleepsBefore);
    return w;
}

// The MEASURE field, to show that the window really saw the song move (or stand still).
std::string measure_field(const SequencerPane& pane) { return pane_text(pane.screen(), 32, 7, 4); }

void report(const char* what, const Window& w, double goalPercent,
            const std::string& measures = "") {
    std::printf("%-44s %7.3f%% of a core  (%.2f ms CPU in %.1f s, %.0f sleeps a second)", what,
                w.percent(), w.cpuMs, w.wallS, w.mainSleeps / w.wallS);
    if (goalPercent > 0)
        std::printf("  goal under %.0f%%: %s", goalPercent,
                    w.percent() < goalPercent ? "met" : "NOT MET");
    if (!measures.empty()) std::printf("  MEASURE %s", measures.c_str());
    std::printf("\n");
}

// A window with the MEASURE field read at its start and end.
void report_window(const SequencerPane& pane, int pid, double seconds, const char* what,
                   double goalPercent) {
    const std::string first = measure_field(pane);
    const Window w = measure(pid, seconds);
    report(what, w, goalPercent, first + " ->" + measure_field(pane));
}

bool status_shows(const SequencerPane& pane, const std::string& text) {
    return pane.wait_until([&](const PaneScreen& s) {
        return pane_text(s, 7, STATUS_ROW, 69).find(text) != std::string::npos;
    });
}

// A step that did not come: says so with the screen, and the run stops measuring.
bool expect(bool ok, const char* what, const SequencerPane& pane) {
    if (!ok)
        std::fprintf(stderr, "sequencer_cpu: %s did not appear; the screen:\n%s\n", what,
                     pane.raw_screen().c_str());
    return ok;
}

// R, Space, the count-down, then the window; Space stops the take at the next measure end and
// Esc at the save prompt leaves the take in the record buffer. `readyWhat`: a window in the
// record-ready state first, whose loop asks for a key on every pass.
bool record_window(SequencerPane& pane, int pid, double seconds, const char* what,
                   const char* readyWhat = nullptr) {
    pane.keys({"r"});
    if (!expect(status_shows(pane, "RECORD READY...Press SpaceBar to Start!"),
                "the record-ready prompt", pane))
        return false;
    if (readyWhat != nullptr) report(readyWhat, measure(pid, seconds), 0);
    pane.keys({"Space"});
    if (!expect(status_shows(pane, "RECORDING...Press SpaceBar to Stop!"), "the recording prompt",
                pane))
        return false;
    report_window(pane, pid, seconds, what, 0);
    pane.keys({"Space"});
    if (!expect(status_shows(pane, "SAVE RECORDING to which TRACK"), "the save prompt", pane))
        return false;
    pane.keys({"Escape"});
    return expect(pane.wait_for_text(46, 5, "MODE: PLAY  "), "the main screen after the take",
                  pane);
}

bool run(double seconds) {
    SequencerPane pane({{"DENSE.REC", dense_song_file()}}, "VANTOR_METRONOME=none");
    if (!expect(pane.wait_for_text(3, 10, "TRACKS"), "the main screen", pane)) return false;
    const int pid = pane.program_pid();
    if (pid <= 0) {
        std::fprintf(stderr, "sequencer_cpu: no sequencer process in the pane\n");
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // start-up settles

    report("idle at the main screen", measure(pid, seconds), 1);

    if (!record_window(pane, pid, seconds, "recording, nothing playing along",
                       "record-ready, waiting for the space bar"))
        return false;

    pane.keys({"F3"});
    if (!expect(pane.wait_for_text(5, 8, "DENSE.REC"), "the song-file list", pane)) return false;
    pane.keys({"Enter"});
    if (!expect(status_shows(pane, "PLAY MODE...Press SpaceBar to Start!"), "the loaded song",
                pane))
        return false;

    pane.keys({"p"});
    if (!expect(status_shows(pane, "PLAYING...Press SpaceBar to Stop!"), "the playing prompt",
                pane))
        return false;
    report_window(pane, pid, seconds, "playing 4 tracks of 1/16 notes at tempo 200", 5);
    pane.keys({"Space"});
    if (!expect(status_shows(pane, "CONTINUE PLAY"), "the pause prompt", pane)) return false;
    // The sustain release on the sixteen channels comes first, then the type-ahead is flushed
    // and the program waits for a key.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    report("paused, waiting for a key", measure(pid, seconds), 1);
    pane.keys({"Escape"});
    if (!expect(status_shows(pane, "PLAY MODE...Press SpaceBar to Start!"),
                "the main screen after playing", pane))
        return false;

    if (!record_window(pane, pid, seconds, "recording, the 4 tracks playing along")) return false;

    pane.keys({"Escape"});
    if (!expect(pane.wait_for_text(8, 10, "Quit this program?"), "the quit prompt", pane))
        return false;
    pane.keys({"y"});
    return expect(
        pane.wait_until([](const PaneScreen& s) { return last_written_row(s) == END_MARKER; }),
        "the end of the program", pane);
}

constexpr int PERIOD_FRAMES = 64;
constexpr double RATE = 48000;

double periods_in(double wallS) { return wallS * RATE / PERIOD_FRAMES; }

// One of the other clients on the sequencer's server, measured from outside like it.
struct ReferenceClient {
    const char* what;
    std::unique_ptr<vantor::testing::ChildProcess> process;
    unsigned long long cpuBefore = 0;
    std::map<int, ThreadCpu> threadsBefore;
};

// What JACK costs any client on this server, beside the sequencer over the same windows: the
// smallest client there can be (this bench re-executed as one), with a MIDI input and output
// port as the sequencer has and with none, and jack_midiseq playing a note a second.
class ReferenceClients {
public:
    ReferenceClients() {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        for (const bool withPorts : {true, false}) {
            const std::string name = withPorts ? "vantor-cpu-smallest" : "vantor-cpu-portless";
            const auto ready = std::filesystem::temp_directory_path() /
                               (name + "-" + std::to_string(getpid()) + ".out");
            ReferenceClient client{withPorts ? "the smallest client, 2 MIDI ports"
                                             : "the smallest client, no ports",
                                   std::make_unique<vantor::testing::ChildProcess>(
                                       std::vector<std::string>{self, SMALLEST_CLIENT_FLAG, name,
                                                                withPorts ? "2" : "0"},
                                       ready)};
            for (int waited = 0; waited < 5000; waited += 20) {
                if (vantor::testing::read_file(ready).find("active") != std::string::npos) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::filesystem::remove(ready);
            clients_.push_back(std::move(client));
        }
        clients_.push_back(
            {"jack_midiseq", std::make_unique<vantor::testing::ChildProcess>(
                                 std::vector<std::string>{"jack_midiseq", "vantor-cpu-reference",
                                                          "48000", "0", "60", "100"},
                                 std::filesystem::path())});
        vantor::testing::wait_for_jack_port("vantor-cpu-reference:out");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // start-up settles
    }
    void begin() {
        for (auto& c : clients_) {
            c.cpuBefore = cpu_ns(c.process->pid());
            c.threadsBefore = thread_cpu(c.process->pid());
        }
    }
    void report(double wallS) {
        std::printf("      beside it on the same server over the same window:\n");
        for (auto& c : clients_) {
            const int pid = c.process->pid();
            if (!c.process->running()) {
                std::printf("      %-36s not running\n", c.what);
                continue;
            }
            const double ms = static_cast<double>(cpu_ns(pid) - c.cpuBefore) / 1e6;
            std::printf("      %-36s %.3f%% of a core (%.2f us a period)\n", c.what,
                        100.0 * ms / 1e3 / wallS, ms * 1e3 / periods_in(wallS));
            print_thread_cpu(pid, c.threadsBefore, thread_cpu(pid), wallS, periods_in(wallS), true);
        }
    }

private:
    std::vector<ReferenceClient> clients_;
};

// A window over JACK: the whole process against `goal`, its main thread and each other thread
// (JACK's process thread among them) apart, and the reference clients over the same window.
void jack_window(int pid, double seconds, const char* what, double goal,
                 ReferenceClients* references) {
    if (references) references->begin();
    const auto threadsBefore = thread_cpu(pid);
    const Window w = measure(pid, seconds);
    const auto threadsAfter = thread_cpu(pid);
    const double periods = periods_in(w.wallS);
    std::printf("%-44s %7.3f%% of a core  goal at most %.1f%%: %s\n", what, w.percent(), goal,
                w.percent() <= goal ? "met" : "NOT MET");
    std::printf("      main thread %.3f%% (%.0f sleeps a second), other threads %.3f%% (%.2f us "
                "a period)\n",
                w.main_percent(), w.mainSleeps / w.wallS, w.percent() - w.main_percent(),
                (w.cpuMs - w.mainMs) * 1e3 / periods);
    print_thread_cpu(pid, threadsBefore, threadsAfter, w.wallS, periods, false);
    if (references) references->report(w.wallS);
}

// Over JACK: the song's MIDI OUT goes to a JACK port at 64 frames a period.
// `keyboard`: MIDI IN connected to a JACK client playing a note a second, as a keyboard would
// be (the machine then keeps its lead over the wall clock below the input delay).
// `realtime`: jackd asks for real-time scheduling, as users run it.
bool run_jack(double seconds, bool keyboard, bool realtime) {
    vantor::testing::JackServer server(PERIOD_FRAMES, realtime);
    if (!server.up()) {
        std::printf("sequencer_cpu: no JACK server (%s); the JACK windows are left out\n",
                    server.why().c_str());
        return true;
    }
    // Waking a client's process thread on another CPU than the server's can cost several times
    // what it costs on the same CPU (on a virtual machine above all): so which CPUs it all had.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf(
        "over JACK: a private jackd (dummy driver, %d frames at %.0f Hz, %s), MIDI OUT on "
        "\"VANTOR:VANTOR MIDI OUT\", built-in synthesizer off, MIDI IN %s, on %d CPUs\n",
        PERIOD_FRAMES, RATE, server.realtime() ? "real-time asked for" : "normal scheduling",
        keyboard ? "from a client playing a note a second" : "not connected", CPU_COUNT(&cpus));
    std::unique_ptr<vantor::testing::ChildProcess> player;
    std::string midiIn;
    if (keyboard) {
        player = std::make_unique<vantor::testing::ChildProcess>(
            std::vector<std::string>{"jack_midiseq", "vantor-cpu-keys", "48000", "0", "64",
                                     "12000"},
            std::filesystem::path());
        vantor::testing::wait_for_jack_port("vantor-cpu-keys:out");
        midiIn = " VANTOR_MIDI_IN=vantor-cpu-keys:out";
    }
    SequencerPane pane({{"DENSE.REC", dense_song_file()}},
                       "VANTOR_MIDI=jack JACK_DEFAULT_SERVER=" + server.name() +
                           " VANTOR_METRONOME=none VANTOR_SYNTH=off" + midiIn);
    if (!expect(pane.wait_for_text(3, 10, "TRACKS"), "the main screen over JACK", pane))
        return false;
    const int pid = pane.program_pid();
    if (pid <= 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        ReferenceClients references;
        jack_window(pid, seconds, "  idle at the main screen", 0.3, &references);
    }
    pane.keys({"F3"});
    if (!expect(pane.wait_for_text(5, 8, "DENSE.REC"), "the song-file list", pane)) return false;
    pane.keys({"Enter"});
    if (!expect(status_shows(pane, "PLAY MODE...Press SpaceBar to Start!"), "the loaded song",
                pane))
        return false;
    pane.keys({"p"});
    if (!expect(status_shows(pane, "PLAYING...Press SpaceBar to Stop!"), "the playing prompt",
                pane))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    jack_window(pid, seconds, "  playing 4 tracks of 1/16 notes at tempo 200", 2.0, nullptr);
    {
        // Then once more with the reference clients on the server, all measured together.
        ReferenceClients references;
        jack_window(pid, seconds, "  playing, the reference clients beside it", 2.0, &references);
    }
    pane.keys({"Space"});
    if (!expect(status_shows(pane, "CONTINUE PLAY"), "the pause prompt", pane)) return false;
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the release, then the key flush
    pane.keys({"Escape"});
    if (!expect(status_shows(pane, "PLAY MODE...Press SpaceBar to Start!"),
                "the main screen after playing", pane))
        return false;
    pane.keys({"Escape"});
    if (!expect(pane.wait_for_text(8, 10, "Quit this program?"), "the quit prompt", pane))
        return false;
    pane.keys({"y"});
    return expect(
        pane.wait_until([](const PaneScreen& s) { return last_written_row(s) == END_MARKER; }),
        "the end of the program", pane);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::string(argv[1]) == SMALLEST_CLIENT_FLAG)
        return run_smallest_jack_client(argv[2], std::string(argv[3]) != "0");
    // sequencer_cpu_bench [SECONDS [jack [normal]]]: "jack" measures the JACK windows only;
    // "normal": jackd without real-time scheduling.
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (seconds <= 0) seconds = 10.0;
    const bool jackOnly = argc > 2 && std::string(argv[2]) == "jack";
    const bool realtime = !(argc > 3 && std::string(argv[3]) == "normal");
    std::printf("sequencer_cpu: the sequencer in an 80x25 tmux pane, %.0f s per window\n", seconds);
    if (!jackOnly && !run(seconds))
        std::printf("sequencer_cpu: the run stopped early (see above); figures so far only\n");
    for (const bool keyboard : {false, true})
        if (!run_jack(seconds, keyboard, realtime))
            std::printf("sequencer_cpu: the JACK run stopped early (see above)\n");
    return 0;
}
