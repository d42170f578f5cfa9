/*
 * Prepares the surroundings of an end-to-end run and checks them afterwards. The environment
 * crosses the peer's ports with the program's, and a scratch folder lives as long as its object.
 * The leftover check reads shared memory and /proc, so it belongs after the server and program
 * have been destroyed.
 */
#include "program_env.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <chrono>
#include <thread>

namespace vantor::testing {

std::string program_path(const std::string& name) {
    return std::string(VANTOR_BIN_DIR) + "/" + name;
}

std::map<std::string, std::string> jack_program_env(const JackPeer& peer, bool clicks) {
    return {
        {"VANTOR_MIDI", "jack"},
        {"VANTOR_MIDI_IN", peer.out_name()},
        {"VANTOR_MIDI_OUT", peer.in_name()},
        {"VANTOR_METRONOME", clicks ? peer.click_name() : "none"},
        {"TERM", "xterm-256color"},
        {"LC_ALL", "C.UTF-8"},
    };
}

TempFolder::TempFolder(const std::string& what) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vantor-" + what + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place, so `pattern` is the real path only on success; otherwise
    // path_ stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

std::string leftovers(const std::string& server, const std::vector<pid_t>& pids) {
    std::string found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string file = entry.path().filename().string();
        // The underscores on both sides keep server "t1" from matching a file of "t12".
        if (file.find("_" + server + "_") != std::string::npos) found += "/dev/shm/" + file + " ";
    }
    // A child of ours still there, running or unreaped. (A process number is used again
    // soon on a busy machine, but then by someone else's child.)
    for (pid_t pid : pids) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (pid <= 0 || !std::getline(stat, line)) continue;
        // The process name stands in parentheses and may itself hold spaces or parentheses, so
        // fields are read after the last one: "42 (a) b) S 17" gives state S, parent 17.
        const std::size_t close = line.rfind(')');
        std::istringstream rest(close == std::string::npos ? std::string()
                                                           : line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == getpid()) found += "process " + std::to_string(pid) + " (" + state + ") ";
    }
    return found;
}

}  // namespace vantor::testing
