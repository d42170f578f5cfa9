// What the JACK integration tests and the timing benchmark stand on: a private jackd with the
// dummy driver, started and stopped by the test itself, and the JACK tools as outside peers.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/time.h"

namespace vantor::testing {

// A child process; ended (TERM, then KILL) and reaped when destroyed.
class ChildProcess {
public:
    // `stdoutFile` empty: the child's output goes to /dev/null.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    [[nodiscard]] bool running();
    // Asks it to end and waits (at most `graceMs`, then kills). Returns the exit status.
    int stop(int graceMs = 3000);
    [[nodiscard]] pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// jackd -n NAME -d dummy: a server of our own under a name no one else uses, selected for
// this process's clients through JACK_DEFAULT_SERVER. Its shared-memory files go with it.
class JackServer {
public:
    // `realtime`: ask for real-time scheduling (as users run JACK); where the host refuses it
    // the server runs without, and realtime() says which.
    explicit JackServer(int periodFrames, bool realtime = false, int sampleRate = 48000);
    ~JackServer();
    [[nodiscard]] bool up() const { return up_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::string& why() const { return why_; }
    [[nodiscard]] bool realtime() const { return realtime_; }

private:
    bool start_server(const std::string& name, int periodFrames, bool realtime, int sampleRate);

    std::string name_;
    std::string previousServer_;
    bool hadPrevious_ = false;
    bool up_ = false;
    bool realtime_ = false;
    std::string why_;
    std::unique_ptr<ChildProcess> process_;
};

// Waits until a port of that full name exists on the current server (at most `timeoutMs`).
bool wait_for_jack_port(const std::string& fullName, int timeoutMs = 5000);

// One event as jack_midi_dump printed it: its frame time and bytes.
struct DumpedEvent {
    std::int64_t frame = 0;
    std::vector<std::uint8_t> bytes;
};
// Parses jack_midi_dump's lines ("  12345: 90 3c 40 note on ..."); other lines are skipped.
std::vector<DumpedEvent> parse_midi_dump(const std::string& text);

std::string read_file(const std::filesystem::path& path);

}  // namespace vantor::testing
