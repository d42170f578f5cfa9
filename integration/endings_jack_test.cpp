// How the programs end and what their output does, in real time over JACK, as users meet it:
// a pipe that is not read does not hold the monitor up, notes left sounding are released
// whatever signal ends the program, a reader that goes away ends it as a pipe does, the end
// of input ends it as a hang-up, and a signal while the DOS shell runs ends it at once.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jack_peer.h"
#include "midi/testing/jack_rig.h"
#include "program_env.h"
#include "pty_program.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool wait_for_file_text(const std::filesystem::path& file, const std::string& text,
                        std::chrono::milliseconds timeout) {
    for (auto waited = 0ms; waited < timeout; waited += 20ms) {
        if (read_file(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The median of the echo delays and how far the farthest one is from it, in microseconds.
struct Spread {
    std::int64_t median = 0;
    std::int64_t farthest = 0;
};

Spread spread_of(std::vector<std::int64_t> delays) {
    std::sort(delays.begin(), delays.end());
    Spread s;
    s.median = delays[delays.size() / 2];
    s.farthest = std::max(s.median - delays.front(), delays.back() - s.median);
    return s;
}

// The notes a receiver of these events would still be sounding.
std::set<int> sounding_notes(const std::vector<DumpedEvent>& events) {
    std::set<int> on;
    for (const DumpedEvent& e : events) {
        if (e.bytes.size() != 3) continue;
        const int kind = e.bytes[0] & 0xF0;
        const int key = (e.bytes[0] & 0x0F) * 128 + e.bytes[1];
        if (kind == 0x90 && e.bytes[2] != 0)
            on.insert(key);
        else if (kind == 0x80 || kind == 0x90)
            on.erase(key);
    }
    return on;
}

// Once the monitor has the card in UART mode it echoes what comes in: an active-sensing byte
// is played until it comes back. Returns how many events came back meanwhile.
std::size_t wait_until_echoing(JackPeer& peer) {
    for (int tries = 0; tries < 100; ++tries) {
        peer.send({0xFE});
        std::this_thread::sleep_for(50ms);
        if (!peer.received().empty()) break;
    }
    std::this_thread::sleep_for(100ms);
    return peer.received().size();
}

// What one take of the pipe test measured of the echo, for judging once a take counts.
struct EchoFigures {
    std::size_t sent = 0;
    std::size_t lost = 0;
    std::size_t late = 0;    // more than LATE_US from the median delay
    std::size_t farOff = 0;  // more than FAR_OFF_US from it
    std::int64_t medianUs = 0;
    int missedPeriods = 0;  // while the notes went in and came back
};

constexpr std::int64_t LATE_US = 1000;
constexpr std::int64_t FAR_OFF_US = 20'000;  // what a machine held up by a pipe does to a note

// `midimon | less`, paused, on a server of its own: the pipe is not read for 20 s while notes
// come in at a fifth of the wire's rate. The echo's figures go to `echo`; that every line is
// there once the reader reads, and that nothing is left behind, is judged here: a missed
// period moves echoes, not lines.
void take_with_a_pipe_not_read(EchoFigures& echo) {
    std::string serverName;
    std::vector<pid_t> pids;
    {
        // With real-time priority where the host grants it, as users run JACK for music:
        // without it a loaded host's server misses periods in nearly every take.
        JackServer server(64, true);
        ASSERT_TRUE(server.up()) << server.why();
        serverName = server.name();
        JackPeer peer("vantor-peer");
        ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
        TempFolder folder("midimon-pipe");
        const std::string shown = folder.path() + "/shown.txt";
        // The reader sleeps 20 s before it reads anything.
        PtyProgram run(
            "/bin/sh",
            {"-c", "\"$0\" | { sleep 20; cat > \"$1\"; }", program_path("midimon"), shown},
            jack_program_env(peer), folder.path());
        ASSERT_TRUE(run.started());
        pids.push_back(run.pid());
        ASSERT_TRUE(peer.wait_until_connected(peer.out_name(), "VANTOR:VANTOR MIDI IN", 10000));
        ASSERT_TRUE(peer.wait_until_connected("VANTOR:VANTOR MIDI OUT", peer.in_name(), 5000));
        const auto started = std::chrono::steady_clock::now();
        run.type(" ");
        const std::size_t before = wait_until_echoing(peer);
        ASSERT_GT(before, 0u) << "the monitor does not echo";
        const MissedPeriods missed(peer);

        // 625 bytes a second, a fifth of 3125: a three-byte note every 4.8 ms, for 16 s, far
        // more lines than the pipe holds.
        constexpr auto SPACING = std::chrono::microseconds(4800);
        std::vector<std::vector<std::uint8_t>> sent;
        std::vector<std::int64_t> sentFrames;
        const auto first = std::chrono::steady_clock::now();
        for (int i = 0; std::chrono::steady_clock::now() - started < 16s; ++i) {
            std::this_thread::sleep_until(first + i * SPACING);
            const auto note = static_cast<std::uint8_t>(36 + i % 48);
            sent.push_back({static_cast<std::uint8_t>(i % 2 ? 0x80 : 0x90), note, 0x40});
            sentFrames.push_back(peer.send(sent.back()));
            ASSERT_GE(sentFrames.back(), 0);
        }
        std::vector<PeerEvent> echoed;
        for (int waited = 0; waited < 5000 && echoed.size() < sent.size(); waited += 20) {
            std::this_thread::sleep_for(20ms);
            echoed = peer.received();
            echoed.erase(echoed.begin(), echoed.begin() + static_cast<std::ptrdiff_t>(before));
        }
        echo.missedPeriods = missed.so_far();
        // Each echo paired with the note it echoes, in order.
        std::vector<std::int64_t> delays;
        std::size_t next = 0, lost = 0;
        for (const PeerEvent& e : echoed) {
            std::size_t i = next;
            while (i < sent.size() && i < next + 32 && sent[i] != e.bytes) ++i;
            if (i == sent.size() || i == next + 32) continue;  // nothing it echoes
            lost += i - next;
            delays.push_back(peer.usecs_of(e.frame) - peer.usecs_of(sentFrames[i]));
            next = i + 1;
        }
        lost += sent.size() - next;
        ASSERT_FALSE(delays.empty());
        const Spread s = spread_of(delays);
        echo.sent = sent.size();
        echo.lost = lost;
        echo.medianUs = s.median;
        for (std::int64_t d : delays) {
            echo.late += std::abs(d - s.median) > LATE_US;
            echo.farOff += std::abs(d - s.median) > FAR_OFF_US;
        }
        std::printf("%zu notes in while the pipe was not read: %zu echoed, %zu not; delay %lld us, "
                    "%zu more than %lld us from it, the farthest %lld us\n",
                    sent.size(), delays.size(), lost, static_cast<long long>(s.median), echo.late,
                    static_cast<long long>(LATE_US), static_cast<long long>(s.farthest));

        // The reader wakes and reads; a key ends the monitor and the pipe closes.
        ASSERT_TRUE(wait_for_file_text(shown, "Note", 15s));
        run.type("q");
        ASSERT_NE(run.wait_exit(10s), -1) << "the monitor did not end";
        const std::string text = read_file(shown);
        // Every note the card took has its line: none was dropped by the console.
        EXPECT_GE(count_of(text, "Note On ") + count_of(text, "Note Off "), delays.size());
        EXPECT_EQ(text.find("not shown here"), std::string::npos);
    }
    EXPECT_EQ(leftovers(serverName, pids), "");
}

}  // namespace

// `midimon | less`, paused: the pipe is not read for 20 s while notes come in at a fifth of
// the wire's rate. The echo keeps its time (each note within a millisecond of the others'
// delay) and, once the reader reads, every line is there. The echo is judged on a take in
// which the server ran every period (a loaded host's server misses some, and moves the echoes
// with them); the lines on every take.
TEST(EndingsOverJack, APipeNotReadDoesNotHoldTheEchoUpNorLoseLines) {
    EchoFigures echo;
    take_until_no_period_missed(3, [&] {
        echo = {};
        take_with_a_pipe_not_read(echo);
        return HasFatalFailure() ? 0 : echo.missedPeriods;
    });
    ASSERT_FALSE(HasFatalFailure());
    // A machine held up by its output falls silent after 64 KB and plays the rest seconds
    // late. Held to its time, the echo keeps a constant delay; a loaded host's scheduling
    // puts a few notes past the millisecond, and a long stall of the machine thread costs
    // the notes that came in meanwhile.
    EXPECT_LE(echo.lost, echo.sent / 100);
    EXPECT_LE(echo.late, echo.sent / 20) << "median delay " << echo.medianUs << " us";
    EXPECT_LE(echo.farOff, echo.sent / 200) << "median delay " << echo.medianUs << " us";
}

// Seven notes played in, six let go, and the program ended by a signal: the seventh is let
// go on MIDI OUT before the ports close, as jack_midi_dump sees it, whatever the signal; the
// status says which one it was, and the terminal is as it was.
TEST(EndingsOverJack, TheNoteLeftSoundingIsReleasedOnEverySignal) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        std::string serverName;
        std::vector<pid_t> pids;
        {
            JackServer server(64);
            ASSERT_TRUE(server.up()) << server.why();
            serverName = server.name();
            TempFolder folder("midimon-signal");
            const std::filesystem::path dumpFile = folder.path() + "/dump.txt";
            ChildProcess dump({"stdbuf", "-oL", "jack_midi_dump", "vantor-end-dump"}, dumpFile);
            ASSERT_TRUE(wait_for_jack_port("vantor-end-dump:input"));
            JackPeer peer("vantor-peer");
            ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
            auto env = jack_program_env(peer);
            env["VANTOR_MIDI_OUT"] = "vantor-end-dump:input";
            PtyProgram midimon(program_path("midimon"), {}, env, folder.path());
            ASSERT_TRUE(midimon.started());
            pids.push_back(midimon.pid());
            ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 10s)) << midimon.output();
            ASSERT_TRUE(peer.wait_until_connected(peer.out_name(), "VANTOR:VANTOR MIDI IN", 5000));
            midimon.type(" ");
            // Echoing once an active-sensing byte comes back through to the dump.
            for (int tries = 0; tries < 100; ++tries) {
                peer.send({0xFE});
                if (wait_for_file_text(dumpFile, "fe", 50ms)) break;
            }
            ASSERT_NE(read_file(dumpFile).find("fe"), std::string::npos) << "no echo";

            for (int i = 0; i < 7; ++i) {
                ASSERT_GE(peer.send({0x90, static_cast<std::uint8_t>(60 + i), 100}), 0);
                std::this_thread::sleep_for(10ms);
            }
            for (int i = 0; i < 6; ++i) {
                ASSERT_GE(peer.send({0x80, static_cast<std::uint8_t>(60 + i), 64}), 0);
                std::this_thread::sleep_for(10ms);
            }
            ASSERT_TRUE(wait_for_file_text(dumpFile, "80 41 40", 3s)) << read_file(dumpFile);
            std::this_thread::sleep_for(50ms);
            const std::set<int> sounding = sounding_notes(parse_midi_dump(read_file(dumpFile)));
            ASSERT_FALSE(sounding.empty()) << "nothing left sounding to release\n"
                                           << read_file(dumpFile);
            kill(midimon.pid(), sig);
            const int status = midimon.wait_exit(5s);
            ASSERT_NE(status, -1) << "still running";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
            std::string difference;
            EXPECT_TRUE(same_terminal_modes(midimon.modes(), midimon.modes_at_start(), difference))
                << difference;

            std::this_thread::sleep_for(200ms);
            EXPECT_TRUE(sounding_notes(parse_midi_dump(read_file(dumpFile))).empty())
                << read_file(dumpFile);
            // Where MIDI went was in the terminal's title while it ran (the title before it
            // pushed and popped), and is said again after the end.
            const std::string shown = midimon.output();
            EXPECT_NE(shown.find("\033[22;2t\033]2;midimon: MIDI via JACK: MIDI OUT "),
                      std::string::npos);
            EXPECT_NE(shown.find("\033[23;2t"), std::string::npos);
            EXPECT_EQ(count_of(shown, "vantor: MIDI via JACK: MIDI OUT "), 2u) << shown;
        }
        EXPECT_EQ(leftovers(serverName, pids), "");
    }
}

// The JACK server goes away while the monitor runs: it says so once, in a line of its own and
// in the title, keeps running, and ends on a key as usual.
TEST(EndingsOverJack, AServerThatGoesAwayIsSaidOnce) {
    TempFolder folder("midimon-server-gone");
    auto server = std::make_unique<JackServer>(64);
    ASSERT_TRUE(server->up()) << server->why();
    std::map<std::string, std::string> env = {
        {"VANTOR_MIDI", "jack"}, {"VANTOR_METRONOME", "none"}, {"TERM", "xterm-256color"}};
    PtyProgram midimon(program_path("midimon"), {}, env, folder.path());
    ASSERT_TRUE(midimon.started());
    ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 10s)) << midimon.output();
    midimon.type(" ");
    std::this_thread::sleep_for(300ms);
    server.reset();  // the server stops
    const std::string said = "the JACK server has gone: the card's MIDI jacks are no longer "
                             "connected";
    EXPECT_TRUE(midimon.wait_for("vantor: " + said, 10s)) << midimon.output();
    EXPECT_TRUE(midimon.wait_for("\033]2;midimon: " + said, 5s)) << midimon.output();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(count_of(midimon.output(), "vantor: " + said), 1u);
    midimon.type("q");
    const int status = midimon.wait_exit(5s);
    ASSERT_NE(status, -1) << "midimon did not end on a key";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// `midimon | head -1` over JACK: once head has its line and goes, the monitor ends as a
// program whose reader went away does (status 141), and not long after.
TEST(EndingsOverJack, AReaderThatGoesAwayEndsTheMonitor) {
    std::string serverName;
    std::vector<pid_t> pids;
    {
        JackServer server(64);
        ASSERT_TRUE(server.up()) << server.why();
        serverName = server.name();
        JackPeer peer("vantor-peer");
        ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
        TempFolder folder("midimon-head");
        PtyProgram run("/bin/bash",
                       {"-c", "\"$0\" | head -1 >/dev/null; echo \"status ${PIPESTATUS[0]}\"",
                        program_path("midimon")},
                       jack_program_env(peer), folder.path());
        ASSERT_TRUE(run.started());
        pids.push_back(run.pid());
        EXPECT_TRUE(run.wait_for("status 141", 10s)) << run.output();
        EXPECT_NE(run.wait_exit(5s), -1);
    }
    EXPECT_EQ(leftovers(serverName, pids), "");
}

// Standard input at its end outside a script (a closed terminal, < /dev/null): the programs
// do not wait forever for a key; they end as a hang-up ends them.
TEST(EndingsOnTerminal, TheEndOfInputIsAHangUp) {
    for (const char* program : {"midimon", "cardtest", "sequencer"}) {
        SCOPED_TRACE(program);
        TempFolder folder("end-of-input");
        PtyProgram run("/bin/sh",
                       {"-c", "\"$0\" < /dev/null; echo \"status $?\"", program_path(program)},
                       {{"VANTOR_MIDI", "none"}, {"TERM", "xterm-256color"}}, folder.path());
        ASSERT_TRUE(run.started());
        EXPECT_TRUE(run.wait_for("status 129", 10s)) << run.output();
        EXPECT_NE(run.wait_exit(5s), -1);
    }
}

// With its input at an end from the start, a program still does and says everything up to the
// moment it asks for a key: the hang-up comes then, not at its first platform call (which lost
// cardtest's whole introduction, and midimon's report of a card that does not answer).
TEST(EndingsOnTerminal, TheEndOfInputEndsOnlyWhenAKeyIsAskedFor) {
    struct Case {
        const char* program;
        const char* argument;
        const char* lastText;  // the last the program says before it asks for a key, or ends
        const char* status;
    };
    const Case cases[] = {
        {"cardtest", "", "Press any key to continue, ESC to abort.", "129"},
        {"midimon", "", "Hit any key to view MIDI IN . . .", "129"},
        {"midimon", "300", "Please turn off your computer to reset the MPU.", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.argument);
        TempFolder folder("input-ended");
        PtyProgram run("/bin/sh",
                       {"-c", "\"$0\" $1 < /dev/null 2>/dev/null; echo \"status $?\"",
                        program_path(c.program), c.argument},
                       {{"VANTOR_MIDI", "none"}, {"TERM", "xterm-256color"}}, folder.path());
        ASSERT_TRUE(run.started());
        EXPECT_TRUE(run.wait_for(std::string("status ") + c.status + "\r\n", 10s)) << run.output();
        EXPECT_NE(run.wait_exit(5s), -1);
        EXPECT_NE(run.output().find(c.lastText), std::string::npos) << run.output();
    }
}

// A teletype program ended by a signal while its prompt waits for a key: the platform's last
// words on the same terminal start a line of their own instead of running on from the prompt.
TEST(EndingsOnTerminal, TheLastNoticeStartsALineOfItsOwn) {
    struct Case {
        const char* program;
        const char* prompt;  // printed without a line end, then a key is awaited
        int sig;
    };
    const Case cases[] = {
        {"cardtest", "Press any key to continue, ESC to abort.", SIGINT},
        {"midimon", "Hit any key to view MIDI IN . . .", SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TempFolder folder("notice-line");
        PtyProgram run(program_path(c.program), {},
                       {{"VANTOR_MIDI", "none"}, {"TERM", "xterm-256color"}}, folder.path());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for(c.prompt, 10s)) << run.output();
        std::this_thread::sleep_for(200ms);
        kill(run.pid(), c.sig);
        const int status = run.wait_exit(5s);
        ASSERT_NE(status, -1) << run.output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.sig) << status;
        const std::string out = run.output();
        const std::size_t prompt = out.rfind(c.prompt);
        ASSERT_NE(prompt, std::string::npos) << out;
        const std::size_t after = prompt + std::string(c.prompt).size();
        const std::size_t notice = out.find("vantor: MIDI is off", after);
        ASSERT_NE(notice, std::string::npos) << out.substr(after);
        // Between them only the line end (and the title given back, which shows nothing).
        std::string between = out.substr(after, notice - after);
        const std::string titleBack = "\033[23;2t";
        if (const std::size_t at = between.find(titleBack); at != std::string::npos)
            between.erase(at, titleBack.size());
        EXPECT_EQ(between, "\r\n") << out.substr(after);
    }
}

// SIGTERM while the DOS shell (an interactive shell with job control, which takes the
// terminal for itself) runs: the sequencer takes the terminal back and ends at once, and the
// shell goes with it.
TEST(EndingsOnTerminal, ASignalWhileTheDosShellRunsEndsTheProgram) {
    TempFolder folder("dos-shell-signal");
    PtyProgram sequencer(program_path("sequencer"), {},
                         {{"VANTOR_MIDI", "none"},
                          {"COMSPEC", "/bin/bash"},
                          {"TERM", "xterm-256color"},
                          {"LC_ALL", "C.UTF-8"}},
                         folder.path());
    ASSERT_TRUE(sequencer.started());
    ASSERT_TRUE(sequencer.wait_for("TRACKS", 10s)) << sequencer.output();
    sequencer.type("f");
    std::this_thread::sleep_for(300ms);
    const std::size_t before = sequencer.output().size();
    sequencer.type("d");
    std::this_thread::sleep_for(500ms);
    sequencer.type("echo SHELL-UP-$((6*7))\r");
    ASSERT_TRUE(sequencer.wait_for("SHELL-UP-42", 10s, before)) << sequencer.output();
    kill(sequencer.pid(), SIGTERM);
    const int status = sequencer.wait_exit(5s);
    ASSERT_NE(status, -1) << "the sequencer did not end (stopped in the background?)";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
    std::string difference;
    EXPECT_TRUE(same_terminal_modes(sequencer.modes(), sequencer.modes_at_start(), difference))
        << difference;
}
