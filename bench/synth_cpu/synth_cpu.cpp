// The CPU the built-in synthesizer costs, beside FluidSynth's own program doing the same work:
// on one private JACK server (dummy driver, 64 frames at 48 kHz), the sequencer plays the dense
// four-track song (sixteenth notes on every track, tempo 200) with its synthesizer rendering
// into its JACK audio ports; in turn, `fluidsynth` plays the same song, exported as a Standard
// MIDI File by the sequencer's own export code, into JACK with the same SoundFont. Each figure is
// the process's CPU time over a window of wall time (/proc/PID/task/*/schedstat), three rounds
// of the two. Goal: the sequencer at most 1.2 times FluidSynth's figure (the median of the
// rounds). The sequencer with its synthesizer off is measured too, so that the synthesizer's own
// share shows. Prints figures; never fails.
//
//   synth_cpu_bench [SECONDS]     (each window, 10 by default)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process_cpu.h"
#include "dense_song.h"
#include "midi/testing/jack_rig.h"
#include "sequencer_pane.h"
#include "smf_image.h"
#include "song.h"
#include "synth/synth_settings.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int STATUS_ROW = 23;

unsigned long long cpu_ns(int pid) { return process_cpu_ns(pid); }

double percent_over(int pid, double seconds) {
    const unsigned long long before = cpu_ns(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * static_cast<double>(cpu_ns(pid) - before) / 1e9 / wall;
}

double sequencer_percent(const std::string& server, double seconds, const char* synth) {
    SequencerPane pane({{"DENSE.REC", dense_song_file()}},
                       std::string("VANTOR_MIDI=jack VANTOR_METRONOME=none VANTOR_SYNTH=") + synth +
                           " JACK_DEFAULT_SERVER=" + server);
    if (!pane.wait_for_text(3, 10, "TRACKS")) {
        std::fprintf(stderr, "synth_cpu: no main screen:\n%s\n", pane.raw_screen().c_str());
        return -1;
    }
    pane.keys({"F3"});
    if (!pane.wait_for_text(5, 8, "DENSE.REC")) return -1;
    pane.keys({"Enter"});
    pane.keys({"p"});
    if (!pane.wait_until([](const PaneScreen& s) {
            return pane_text(s, 7, STATUS_ROW, 69).find("PLAYING") != std::string::npos;
        }))
        return -1;
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the voices reach their steady count
    const double figure = percent_over(pane.program_pid(), seconds);
    pane.keys({"Space"});
    pane.keys({"Escape"});
    return figure;
}

double fluidsynth_percent(const std::string& server, const std::string& soundFont, double seconds) {
    // The song, exported as the File menu exports it, long enough for the window.
    dense_song_file();
    std::vector<std::uint8_t> image(64 * 1024);
    const int size = build_smf_image(song, image.data(), static_cast<int>(image.size()));
    const auto path = std::filesystem::temp_directory_path() / "vantor-synth-bench.mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), size);
    std::vector<std::string> args = {"fluidsynth", "-q", "-n",    "-i", "-a",
                                     "jack",       "-r", "48000", "-o", "synth.cpu-cores=1",
                                     soundFont};
    const int repeats = static_cast<int>(seconds / 4.8) + 3;  // 4 measures at 200 are 4.8 s
    for (int i = 0; i < repeats; ++i) args.push_back(path.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "fluidsynth", nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "synth_cpu: cannot start fluidsynth\n");
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double figure = percent_over(pid, seconds);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove(path);
    return figure;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    vantor::testing::JackServer server(64);
    if (!server.up()) {
        std::fprintf(stderr, "synth_cpu: no JACK server: %s\n", server.why().c_str());
        return 1;
    }
    const std::string soundFont = vantor::choose_sound_font("");
    std::printf("SoundFont %s, JACK dummy driver, 64 frames at 48 kHz, %.0f s windows\n",
                soundFont.c_str(), seconds);
    // The host's load moves from one window to the next: the two are measured in turn, round
    // by round, and the ratio is the median of the rounds'.
    constexpr int ROUNDS = 3;
    std::vector<double> ratios;
    for (int round = 1; round <= ROUNDS; ++round) {
        const double ours = sequencer_percent(server.name(), seconds, "on");
        const double theirs = fluidsynth_percent(server.name(), soundFont, seconds);
        std::printf("round %d: sequencer playing the dense song, synthesizer on %6.2f%% of a core; "
                    "fluidsynth playing the same song as a MIDI file %6.2f%%\n",
                    round, ours, theirs);
        if (ours > 0 && theirs > 0) ratios.push_back(ours / theirs);
    }
    const double without = sequencer_percent(server.name(), seconds, "off");
    std::printf("the sequencer with the synthesizer off                 %6.2f%% of a core\n",
                without);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        std::printf("ratio %.2f, the median of %.2f to %.2f (goal at most 1.2: %s)\n", median,
                    ratios.front(), ratios.back(), median <= 1.2 ? "met" : "NOT MET");
    }
    return 0;
}
