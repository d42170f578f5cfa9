// What the end-to-end runs share: where the program binaries are, the environment that puts
// a program's MIDI jacks on the test's JACK client, a scratch folder for its C: drive, and
// what a run must not leave behind.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

#include "jack_peer.h"

namespace vantor::testing {

std::string program_path(const std::string& name);

// VANTOR_MIDI=jack with MIDI IN fed from the peer's output and MIDI OUT into its input, the
// metronome into its click input (or no metronome port), a terminal that the screen knows.
std::map<std::string, std::string> jack_program_env(const JackPeer& peer, bool clicks = false);

// A fresh folder under the temporary directory, removed with everything in it when destroyed.
class TempFolder {
public:
    explicit TempFolder(const std::string& what);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// What a run left behind that it should not have: shared-memory files of the server `server`
// and processes still alive among `pids`. Empty when nothing.
std::string leftovers(const std::string& server, const std::vector<pid_t>& pids);

}  // namespace vantor::testing
