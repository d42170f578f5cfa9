/*
 * Runs the sequencer in a tmux pane and lets a test watch it. The constructor writes the test's
 * files into a new folder and starts one shell command there; the waits then poll the parsed
 * screen. The shell leaves its findings in dot files in that folder, which the last three methods
 * read back.
 */
#include "sequencer_pane.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "scenario/testing/scenario_run.h"

namespace fs = std::filesystem;

namespace {

// A file that is not there yet reads as "".
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path made_folder() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char name[] = "/tmp/vantor-seqterm-XXXXXX";
    const char* made = mkdtemp(name);
    return made != nullptr ? fs::path(made) : fs::path();
}

std::string pane_command(const RunFolder& folder, const std::map<std::string, std::string>& files,
                         const std::string& environment) {
    for (const auto& [name, content] : files) {
        std::ofstream out(folder.path / name, std::ios::binary);
        out << content;
    }
    // The status is saved straight after the program, before stty can replace $?. The marker comes
    // last, so once it shows, .status and .after are written. The environment goes in unquoted so
    // that it can hold several NAME=value words.
    const std::string d = shell_quote(folder.path.string());
    return "cd " + d + " && stty -g > .before; echo " + EARLIER_OUTPUT +
           "; LC_ALL=C.UTF-8 VANTOR_MIDI=none " + environment + " " +
           shell_quote(vantor::testing::program_path("sequencer")) +
           "; echo $? > .status; stty -g > .after; echo " + END_MARKER + "; sleep 120";
}

// Screen cells that one line of UTF-8 text takes.
int character_count(const std::string& text) {
    const PaneScreen s = parse_pane(text);
    return s.rows.empty() ? 0 : static_cast<int>(s.rows[0].size());
}

}  // namespace

RunFolder::RunFolder() : path(made_folder()) {}

RunFolder::~RunFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
}

// folder_ is declared before tmux_, so it exists when the command is built and is removed only
// after the tmux session has been destroyed.
SequencerPane::SequencerPane(const std::map<std::string, std::string>& files,
                             const std::string& environment)
    : tmux_(pane_command(folder_, files, environment), 80, 25) {}

bool SequencerPane::wait_until(const std::function<bool(const PaneScreen&)>& ready,
                               std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Looks before checking the clock, so even a zero timeout gets one look and the last sleep
        // is followed by another.
        if (ready(screen())) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

bool SequencerPane::wait_for_text(int column, int row, const std::string& text,
                                  std::chrono::milliseconds timeout) const {
    // Counted in cells, as pane_text does: a box character is one cell but three bytes.
    const int count = character_count(text);
    return wait_until([&](const PaneScreen& s) { return pane_text(s, column, row, count) == text; },
                      timeout);
}

std::string SequencerPane::exit_status() const { return read_file(folder_.path / ".status"); }
std::string SequencerPane::modes_before() const { return read_file(folder_.path / ".before"); }
std::string SequencerPane::modes_after() const { return read_file(folder_.path / ".after"); }
