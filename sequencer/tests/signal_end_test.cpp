// The real program, not a scripted machine, with its keys on a pipe: Ctrl-C and Ctrl-Break
// ask the quit question instead of ending it, and an ending by a signal with unsaved changes
// leaves the song in a rescue file beside it, named on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "scenario/testing/scenario_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RealRun {
    fs::path dir;
    pid_t pid = -1;
    int keys = -1;  // the write end of the program's standard input

    explicit RealRun(const std::string& comspec = "") {
        std::string pattern = (fs::temp_directory_path() / "seqsignal-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        const std::string program = vantor::testing::program_path("sequencer");
        pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeEnds[0], 0);
            const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::close(pipeEnds[1]);
            if (::chdir(dir.c_str()) != 0) ::_exit(99);
            ::unsetenv("VANTOR_SCRIPT");
            ::unsetenv("VANTOR_TRACE");
            ::setenv("VANTOR_MIDI", "none", 1);
            if (!comspec.empty()) ::setenv("COMSPEC", comspec.c_str(), 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(98);
        }
        ::close(pipeEnds[0]);
        keys = pipeEnds[1];
        // The machine is up once its front end says it runs without a terminal; the program's
        // own start (the card set up, the Ctrl-Break handlers in place) takes a moment more.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (file("stderr").find("no terminal") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms);
    }
    ~RealRun() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (keys >= 0) ::close(keys);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void type(const std::string& bytes) {
        EXPECT_EQ(::write(keys, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        std::this_thread::sleep_for(200ms);
    }
    // The exit status (128 + signal for a signal the program ended on), or -1 while it runs.
    int wait_end(std::chrono::milliseconds limit = 3000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 1000 + WTERMSIG(status);  // killed outright: no orderly end
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    std::string file(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string last_error_line() const {
        std::istringstream in(file("stderr"));
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty()) last = line;
        return last;
    }
};

constexpr const char* RIGHT = "\x1b[C";
constexpr const char* DOWN = "\x1b[B";

// A song whose track 1 holds 2099 note-ons back to back: 8398 bytes, so that one more row
// makes the list too long for the track.
std::string nearly_full_song() {
    std::string header(177, '\0');
    const char settings[] = {100, 4, 4, 1, 0, 1, 0};
    header.replace(0, sizeof settings, settings, sizeof settings);
    header[113] = 1;                                                   // playOn[1]
    for (int slot = 0; slot < 5; ++slot) header[132 + slot] = '\xFF';  // channel: none
    const int length = 2099 * 4 + 2;
    for (int slot = 0; slot < 5; ++slot) header[162 + 2 * slot] = 2;
    header[164] = static_cast<char>(length & 0xFF);
    header[165] = static_cast<char>(length >> 8);
    header[173] = 1;  // hasData[1]
    std::string file = header;
    for (int i = 0; i < 2099; ++i) file += std::string("\x00\x90\x3C\x40", 4);
    for (int t = 1; t <= 4; ++t) file += std::string("\x00\xFC", 2);
    file.resize((file.size() + 127) / 128 * 128, '\0');
    return file;
}

}  // namespace

TEST(BreakKeys, CtrlCAndSigintAskTheQuitQuestion) {
    {
        RealRun run;
        run.type("\x03");
        run.type("n");  // not quitting: the program goes on
        EXPECT_EQ(run.wait_end(300ms), -1);
        run.type("\x03");
        run.type("y");
        EXPECT_EQ(run.wait_end(), 0);
    }
    {
        RealRun run;
        ::kill(run.pid, SIGINT);  // what the terminal sends for Ctrl-C
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(run.wait_end(300ms), -1);
        run.type("y");
        EXPECT_EQ(run.wait_end(), 0);
    }
}

TEST(SignalEnd, UnsavedChangesAreWrittenToARescueFileBesideTheSong) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        RealRun run;
        run.type(std::string(RIGHT) + "+");  // Status of track 1 on: the song changed
        ::kill(run.pid, sig);
        EXPECT_EQ(run.wait_end(), 128 + sig) << sig;
        const std::string rescued = run.file("NEW.RES");
        ASSERT_EQ(rescued.size(), 256u) << sig;
        EXPECT_EQ(rescued[113], 1) << sig;  // playOn[1]
        EXPECT_EQ(rescued[173], 1) << sig;  // hasData[1]
        EXPECT_NE(run.last_error_line().find("C:NEW.RES"), std::string::npos)
            << run.last_error_line();
    }
    // Nothing changed: nothing to rescue.
    RealRun run;
    ::kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait_end(), 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(run.dir / "NEW.RES"));
}

// While the event editor is open the track lives in the editor's list, not in its stream:
// the rescue takes the track as edited, and an editor opened without a change is no change.
TEST(SignalEnd, TrackOpenInTheEditorIsRescuedAsEdited) {
    constexpr const char* INS = "\x1b[2~";
    {
        RealRun run;
        run.type("e");
        run.type("2");
        run.type(INS);  // a Note On, channel 1, note 60, velocity 64, at time 0
        ::kill(run.pid, SIGTERM);
        EXPECT_EQ(run.wait_end(), 128 + SIGTERM);
        const std::string rescued = run.file("NEW.RES");
        ASSERT_EQ(rescued.size(), 256u);
        EXPECT_EQ(rescued[166], 6);  // streamLength[2]
        EXPECT_EQ(rescued[174], 1);  // hasData[2]
        // tracks 1 to 4 from offset 177: track 2 holds the note and the data end
        EXPECT_EQ(rescued.substr(179, 6), std::string("\x00\x90\x3C\x40\x00\xFC", 6));
        EXPECT_EQ(rescued.substr(185, 4), std::string("\x00\xFC\x00\xFC", 4));
    }
    {
        RealRun run;
        run.type("e");
        run.type("2");
        ::kill(run.pid, SIGTERM);
        EXPECT_EQ(run.wait_end(), 128 + SIGTERM);
        EXPECT_FALSE(fs::exists(run.dir / "NEW.RES"));
    }
    // A list grown past the track's 8400 bytes cannot be stored: the rescue keeps the track as
    // the editor found it, and the change made elsewhere.
    const std::string song = nearly_full_song();
    RealRun run;
    { std::ofstream(run.dir / "FULL.REC", std::ios::binary) << song; }
    run.type("fo\r");
    run.type(std::string(DOWN) + RIGHT + "+");  // Status of track 2 on
    run.type("e");
    run.type("1");
    run.type(INS);
    ::kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait_end(), 128 + SIGTERM);
    const std::string rescued = run.file("FULL.RES");
    ASSERT_EQ(rescued.size(), song.size());
    EXPECT_EQ(rescued[114], 1);  // playOn[2]
    EXPECT_EQ(rescued.substr(177), song.substr(177));
}

// Closing the terminal sends the hangup more than once (the kernel, and the shell or the
// terminal program that goes with it), a few hundred microseconds apart: the repeats must not
// cut the rescue short.
TEST(SignalEnd, RepeatedHangupStillWritesTheRescueFile) {
    RealRun run;
    run.type(std::string(RIGHT) + "+");  // Status of track 1 on: the song changed
    ::kill(run.pid, SIGHUP);
    for (int i = 0; i < 500; ++i) {
        ::kill(run.pid, SIGHUP);
        std::this_thread::sleep_for(200us);
    }
    EXPECT_EQ(run.wait_end(), 128 + SIGHUP);
    const std::string rescued = run.file("NEW.RES");
    ASSERT_EQ(rescued.size(), 256u);
    EXPECT_EQ(rescued[113], 1);  // playOn[1]
    EXPECT_FALSE(fs::exists(run.dir / "SEQSAVE.$$$"));
    EXPECT_NE(run.last_error_line().find("C:NEW.RES"), std::string::npos) << run.last_error_line();
}

// A rescue file from an earlier ending that has not been opened yet stays as it was: the new
// rescue takes the next free name, and standard error names that one.
TEST(SignalEnd, EarlierRescueFileIsKept) {
    RealRun run;
    const std::string earlier = "the song rescued last time";
    std::ofstream(run.dir / "NEW.RES", std::ios::binary) << earlier;
    run.type(std::string(RIGHT) + "+");  // Status of track 1 on: the song changed
    ::kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait_end(), 128 + SIGTERM);
    EXPECT_EQ(run.file("NEW.RES"), earlier);
    const std::string rescued = run.file("NEW1.RES");
    ASSERT_EQ(rescued.size(), 256u);
    EXPECT_EQ(rescued[113], 1);  // playOn[1]
    EXPECT_NE(run.last_error_line().find("C:NEW1.RES"), std::string::npos) << run.last_error_line();
}

// The terminal closes in the middle of a take: what was recorded so far is not lost. The take
// is closed where it stands and rescued into the first empty track, as a finished one is.
TEST(SignalEnd, ATakeUnderWayIsRescuedAsFarAsItCame) {
    RealRun run;
    run.type("r");
    run.type(" ");  // the count-down (a measure at tempo 100), then the take
    std::this_thread::sleep_for(5500ms);
    ::kill(run.pid, SIGHUP);
    EXPECT_EQ(run.wait_end(), 128 + SIGHUP);
    const std::string rescued = run.file("NEW.RES");
    ASSERT_GE(rescued.size(), 256u) << run.file("stderr");
    EXPECT_EQ(rescued[113], 1);  // playOn[1]
    EXPECT_EQ(rescued[173], 1);  // hasData[1]
    EXPECT_NE(rescued.find("Recorder Track"), std::string::npos);
    const std::size_t length =
        static_cast<unsigned char>(rescued[164]) | static_cast<unsigned char>(rescued[165]) << 8;
    ASSERT_GE(rescued.size(), 177 + length);
    const std::string track = rescued.substr(177, length);
    // At least the first measure's end came from the card, and the stream is closed.
    EXPECT_NE(track.find('\xF9'), std::string::npos);
    ASSERT_GE(track.size(), 4u);
    EXPECT_EQ(track.substr(track.size() - 2), std::string("\x00\xFC", 2));
    EXPECT_GE(rescued[154], 1);  // measureCount[1], low byte
    EXPECT_NE(run.last_error_line().find("C:NEW.RES"), std::string::npos) << run.last_error_line();
}

// A rescue that cannot be written (a full disk, a size limit, a folder that refuses it) is said,
// not passed over in silence as if there had been nothing to rescue.
TEST(SignalEnd, ARescueThatCannotBeWrittenIsSaid) {
    RealRun run;
    fs::create_directory(run.dir / "NEW.RES");  // a folder where the rescue file would go
    run.type(std::string(RIGHT) + "+");         // Status of track 1 on: the song changed
    ::kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait_end(), 128 + SIGTERM);
    EXPECT_NE(run.last_error_line().find("the unsaved song could not be written to C:NEW.RES"),
              std::string::npos)
        << run.last_error_line();
    EXPECT_TRUE(fs::is_directory(run.dir / "NEW.RES"));
}

// Where the user may have real-time priority, the machine's thread takes the lowest, so that it
// does not queue behind busy programs for the processor; what the DOS shell runs does not
// inherit it.
TEST(RealRunPriority, TheMachineThreadIsRealTimeAndTheShellIsNot) {
    const fs::path seen =
        fs::temp_directory_path() / ("vantor-shell-policy-" + std::to_string(::getpid()));
    const fs::path shell =
        fs::temp_directory_path() / ("vantor-shell-" + std::to_string(::getpid()) + ".sh");
    {
        std::ofstream script(shell);
        script << "#!/bin/sh\nchrt -p $$ > '" << seen.string() << "'\n";
    }
    fs::permissions(shell, fs::perms::owner_all);
    RealRun run(shell.string());
    rlimit limit{};
    ::getrlimit(RLIMIT_RTPRIO, &limit);
    const bool granted = ::geteuid() == 0 || limit.rlim_cur >= 1;
    const int policy = ::sched_getscheduler(run.pid) & ~SCHED_RESET_ON_FORK;
    if (granted)
        EXPECT_EQ(policy, SCHED_RR);
    else
        EXPECT_EQ(policy, SCHED_OTHER);
    run.type("f");
    run.type("d");  // File, DOS shell
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!fs::exists(seen) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    std::ifstream in(seen);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find("SCHED_OTHER"), std::string::npos) << first;
    fs::remove(seen);
    fs::remove(shell);
}
