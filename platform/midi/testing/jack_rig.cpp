#include "midi/testing/jack_rig.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace vantor::testing {
namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void quiet(const char*) {}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& stdoutFile) {
    const std::string out = stdoutFile.empty() ? "/dev/null" : stdoutFile.string();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Ends with the test even when the test dies without cleaning up: no server is left
        // running on the machine.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = open("/dev/null", O_WRONLY);
        if (in < 0 || output < 0 || errors < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::running() {
    if (pid_ < 0) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int ChildProcess::stop(int graceMs) {
    if (pid_ < 0) return status_;
    kill(pid_, SIGTERM);
    for (int waited = 0; waited < graceMs; waited += 10) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
            return status_;
        }
        sleep_ms(10);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
}

// jackd records every server in a shared registry of eight slots and does not take its
// entry out when it ends; an entry is only reclaimed by a later server of the same name.
// So the tests use a few fixed names, never a fresh one per run, or the slots run out.
constexpr const char* SERVER_NAMES[] = {"vantor-test-a", "vantor-test-b", "vantor-test-c",
                                        "vantor-test-d"};

bool server_answers(const std::string& name) {
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("vantor-probe", JackNoStartServer, &status);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

JackServer::JackServer(int periodFrames, bool realtime, int sampleRate) {
    if (const char* previous = std::getenv("JACK_DEFAULT_SERVER")) {
        hadPrevious_ = true;
        previousServer_ = previous;
    }
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    // Tests run side by side: when every name is taken, wait for one to come free.
    for (int round = 0; round < 300; ++round) {
        for (const char* candidate : SERVER_NAMES) {
            if (server_answers(candidate)) continue;  // someone else's server: leave it alone
            if (start_server(candidate, periodFrames, realtime, sampleRate)) return;
            if (!process_) return;  // jackd cannot be started at all
        }
        sleep_ms(100);
    }
    why_ = "every test server name stayed in use";
}

bool JackServer::start_server(const std::string& name, int periodFrames, bool realtime,
                              int sampleRate) {
    name_ = name;
    // The dummy driver paces itself by the wall clock like a sound card. Without real-time
    // scheduling it runs without privileges.
    std::vector<std::string> args{"jackd"};
    if (realtime)
        args.insert(args.end(), {"-R", "-P", "70"});
    else
        args.push_back("--no-realtime");
    args.insert(args.end(), {"-n", name_, "-d", "dummy", "-r", std::to_string(sampleRate), "-p",
                             std::to_string(periodFrames)});
    process_ = std::make_unique<ChildProcess>(args, std::filesystem::path());
    if (process_->pid() < 0) {
        process_.reset();
        why_ = "cannot start jackd (is the jackd2 package installed?)";
        return false;
    }
    for (int waited = 0; waited < 10000 && process_->running(); waited += 50) {
        if (server_answers(name_)) {
            // Another test may have started a server of this name a moment before: then ours
            // ends at once, and the one answering is not ours.
            sleep_ms(200);
            if (!process_->running()) break;
            up_ = true;
            realtime_ = realtime;
            return true;
        }
        sleep_ms(50);
    }
    process_->stop();
    why_ = "jackd did not come up";
    return false;
}

JackServer::~JackServer() {
    if (process_) process_->stop(5000);
    // The server leaves its semaphores and segments behind for clients that died with it.
    // (Only our own server's: a name we merely tried may be another test's.)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
        const std::string file = entry.path().filename().string();
        if (up_ && file.find("_" + name_ + "_") != std::string::npos)
            std::filesystem::remove(entry.path(), ec);
    }
    if (hadPrevious_)
        setenv("JACK_DEFAULT_SERVER", previousServer_.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
}

bool wait_for_jack_port(const std::string& fullName, int timeoutMs) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("vantor-look", JackNoStartServer, &status);
    if (!client) return false;
    bool found = false;
    for (int waited = 0; waited <= timeoutMs && !found; waited += 20) {
        found = jack_port_by_name(client, fullName.c_str()) != nullptr;
        if (!found) sleep_ms(20);
    }
    jack_client_close(client);
    return found;
}

std::vector<DumpedEvent> parse_midi_dump(const std::string& text) {
    std::vector<DumpedEvent> events;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t i = 0;
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t digits = i;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
            ++digits;
        if (digits == i || digits >= line.size() || line[digits] != ':') continue;
        DumpedEvent event;
        event.frame = std::stoll(line.substr(i, digits - i));
        // Then two-digit hex bytes separated by blanks, until the description.
        std::size_t p = digits + 1;
        while (p + 2 < line.size() + 1) {
            while (p < line.size() && line[p] == ' ') ++p;
            if (p + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[p])) ||
                !std::isxdigit(static_cast<unsigned char>(line[p + 1])) ||
                (p + 2 < line.size() && line[p + 2] != ' '))
                break;
            event.bytes.push_back(
                static_cast<std::uint8_t>(std::stoi(line.substr(p, 2), nullptr, 16)));
            p += 2;
        }
        if (!event.bytes.empty()) events.push_back(std::move(event));
    }
    return events;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vantor::testing
