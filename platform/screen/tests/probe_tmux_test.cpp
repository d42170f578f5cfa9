// The probe on a real terminal (tmux): the renderer draws the text screen with its glyphs and
// colours, keys typed there arrive as BIOS key words, a terminal that is too small says so,
// a resize redraws, and the terminal's modes are the same after the program as before, also
// when Ctrl-C ends it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <utility>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "screen/testing/tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder for one run's files, removed afterwards.
struct RunDir {
    fs::path path;
    RunDir() {
        char name[] = "/tmp/vantor-tmux-XXXXXX";
        path = mkdtemp(name);
    }
    ~RunDir() { fs::remove_all(path); }
};

// sh around the probe: the terminal's modes before and after it, its exit status, and a line
// that says it has ended (the pane stays open so the screen can be read).
std::string probe_command(const RunDir& dir, const std::string& argument,
                          const std::string& environment = "") {
    const std::string d = shell_quote(dir.path.string());
    return "stty -g > " + d + "/before; echo EARLIER-OUTPUT; LC_ALL=C.UTF-8 VANTOR_MIDI=none " +
           environment + " " + shell_quote(PROBE_PROGRAM) + " " + argument + "; echo $? > " + d +
           "/status; stty -g > " + d + "/after; echo PROBE-ENDED; sleep 120";
}

void expect_terminal_restored(const RunDir& dir) {
    const std::string before = read_file(dir.path / "before");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(read_file(dir.path / "after"), before);
}

class ProbeOnTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(ProbeOnTerminal, DrawsTheScreenAndTakesKeys) {
    RunDir dir;
    TmuxSession tmux(probe_command(dir, GetParam()), 80, 25);
    ASSERT_TRUE(tmux.wait_for("ready")) << tmux.screen();
    const std::string screen = tmux.screen();
    EXPECT_NE(screen.find("VANTOR probe"), std::string::npos);
    EXPECT_NE(screen.find("\u2554\u2550\u2550"), std::string::npos) << screen;  // cp437 0xC9 0xCD

    tmux.send_keys({"a", "F1", "Up", "+", "M-x", "Home", "F10", "PageDown"});
    EXPECT_TRUE(tmux.wait_for("History: 1E61 3B00 4800 4E2B 2D00 4700 4400 5100")) << tmux.screen();

    // The title bar's attribute 0x1F: the blue background reached the terminal.
    const std::string coloured = tmux.screen_with_attributes();
    const std::string titleLine = coloured.substr(0, coloured.find('\n'));
    EXPECT_NE(titleLine.find("44"), std::string::npos) << titleLine;

    tmux.send_keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
    EXPECT_EQ(read_file(dir.path / "status"), "0\n");
    expect_terminal_restored(dir);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProbeOnTerminal, ::testing::Values("", "poll"));

TEST(ProbeOnMonochromeDisplay, AttributesAreTheMonochromeAdaptersPatterns) {
    RunDir dir;
    TmuxSession tmux(probe_command(dir, "", "VANTOR_VIDEO=mono"), 80, 25);
    ASSERT_TRUE(tmux.wait_for("ready")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("\u2554\u2550\u2550"), std::string::npos) << tmux.screen();
    // 0x1F on a monochrome adapter is bright text on black: no blue background.
    const std::string coloured = tmux.screen_with_attributes();
    const std::string titleLine = coloured.substr(0, coloured.find('\n'));
    EXPECT_NE(titleLine.find("VANTOR probe"), std::string::npos);
    EXPECT_EQ(titleLine.find("44m"), std::string::npos) << titleLine;
    tmux.send_keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
    expect_terminal_restored(dir);
}

TEST(ProbeOnSmallTerminal, SaysSoAndDrawsOnceLargeEnough) {
    RunDir dir;
    TmuxSession tmux(probe_command(dir, ""), 60, 20);
    ASSERT_TRUE(tmux.wait_for("this terminal has 60 x 20")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("VANTOR probe"), std::string::npos);

    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for("VANTOR probe")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("this terminal has"), std::string::npos);

    tmux.send_keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
    EXPECT_EQ(read_file(dir.path / "status"), "0\n");
    expect_terminal_restored(dir);
}

TEST(ProbeConsoleOnTerminal, ClearsTakesKeysWithoutEchoAndRestores) {
    RunDir dir;
    TmuxSession tmux(probe_command(dir, "tty"), 80, 25);
    ASSERT_TRUE(tmux.wait_for("Press keys, Esc ends.")) << tmux.screen();
    tmux.send_keys({"q", "F1", "e", "z", "Enter"});
    ASSERT_TRUE(tmux.wait_for("key 0D")) << tmux.screen();
    const std::string screen = tmux.screen();
    EXPECT_EQ(screen.find("EARLIER-OUTPUT"), std::string::npos)
        << screen;  // the screen was cleared
    // No echo from the terminal: each key shows only as the probe's own line.
    EXPECT_EQ(screen.substr(0, screen.find("\n\n\n")), "VANTOR probe console \u2554\u2550\u2557\n"
                                                       "Press keys, Esc ends.\n"
                                                       "key 71\n"
                                                       "extended 3B\n"
                                                       "echo: z (7A)\n"
                                                       "key 0D")
        << screen;
    tmux.send_keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
    EXPECT_EQ(read_file(dir.path / "status"), "0\n");
    expect_terminal_restored(dir);
}

TEST(ProbeShell, TheTerminalGoesToTheShellAndComesBack) {
    RunDir dir;
    const fs::path shell = dir.path / "shell.sh";
    {
        std::ofstream script(shell);
        script << "#!/bin/sh\nstty -g > " << shell_quote((dir.path / "during").string())
               << "\necho IN-THE-SHELL\nread answer\nexit 7\n";
    }
    fs::permissions(shell, fs::perms::owner_all);
    TmuxSession tmux(probe_command(dir, "", "COMSPEC=" + shell_quote(shell.string())), 80, 25);
    ASSERT_TRUE(tmux.wait_for("ready")) << tmux.screen();
    tmux.send_keys({"F2"});
    ASSERT_TRUE(tmux.wait_for("IN-THE-SHELL")) << tmux.screen();
    // The shell has the terminal as the user had it, and the probe's screen is put away.
    EXPECT_EQ(tmux.screen().find("VANTOR probe"), std::string::npos) << tmux.screen();
    EXPECT_EQ(read_file(dir.path / "during"), read_file(dir.path / "before"));

    tmux.send_keys({"y", "Enter"});  // the shell's read takes the line, not the probe
    ASSERT_TRUE(tmux.wait_for("Shell: error 0, exit 7")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("VANTOR probe"), std::string::npos);  // drawn again in full
    tmux.send_keys({"a"});
    EXPECT_TRUE(tmux.wait_for("History: 3C00 1E61")) << tmux.screen();

    tmux.send_keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
    EXPECT_EQ(read_file(dir.path / "status"), "0\n");
    expect_terminal_restored(dir);
}

TEST(ProbeInterrupted, CtrlCEndsItWithTheTerminalRestored) {
    RunDir dir;
    TmuxSession tmux(probe_command(dir, ""), 80, 25);
    ASSERT_TRUE(tmux.wait_for("ready")) << tmux.screen();
    tmux.send_keys({"C-c"});
    ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
    EXPECT_EQ(read_file(dir.path / "status"), "130\n");
    expect_terminal_restored(dir);
}

TEST(ProbeInterrupted, HangUpAndTerminateEndItWithTheTerminalRestored) {
    for (const auto& [signal, status] : {std::pair{SIGTERM, "143\n"}, std::pair{SIGHUP, "129\n"}}) {
        RunDir dir;
        TmuxSession tmux(probe_command(dir, ""), 80, 25);
        ASSERT_TRUE(tmux.wait_for("ready")) << tmux.screen();
        const pid_t probe = tmux.pane_child();
        ASSERT_GT(probe, 0);
        kill(probe, signal);
        ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
        EXPECT_EQ(read_file(dir.path / "status"), status) << signal;
        expect_terminal_restored(dir);
    }
}

TEST(ProbeInterrupted, AReaderThatGoesAwayEndsItWithTheTerminalRestored) {
    // midimon | head: head leaves after one line, the next write finds no reader.
    RunDir dir;
    const std::string d = shell_quote(dir.path.string());
    TmuxSession tmux("stty -g > " + d + "/before; { VANTOR_MIDI=none " +
                         shell_quote(PROBE_PROGRAM) + " tty; echo $? > " + d +
                         "/status; } | head -1; stty -g > " + d +
                         "/after; echo PROBE-ENDED; sleep 120",
                     80, 25);
    for (int i = 0; i < 20 && !fs::exists(dir.path / "status"); ++i) tmux.send_keys({"a"});
    ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
    EXPECT_EQ(read_file(dir.path / "status"), "141\n");
    expect_terminal_restored(dir);
}

TEST(ProbeCrashed, AbortStillRestoresTheTerminal) {
    RunDir dir;
    TmuxSession tmux(probe_command(dir, "abort"), 80, 25);
    ASSERT_TRUE(tmux.wait_for("PROBE-ENDED")) << tmux.screen();
    EXPECT_EQ(read_file(dir.path / "status"), "134\n");  // killed by SIGABRT, as without us
    expect_terminal_restored(dir);
}

}  // namespace
