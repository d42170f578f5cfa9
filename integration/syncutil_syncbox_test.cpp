// syncutil as a user runs it with the emulated sync box (VANTOR_SYNCBOX=1): on a terminal of
// its own, in real time. Get Map fetches the map the box remembers from its memory file and
// shows it; quitting gives the terminal back in the modes it had.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>

#include "program_env.h"
#include "pty_program.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

// xterm's keys as the terminal sends them.
constexpr const char* KEY_F2 = "\033OQ";
constexpr const char* KEY_F3 = "\033OR";

}  // namespace

TEST(SyncutilWithSyncBox, GetMapShowsTheBoxsMapAndQuitGivesTheTerminalBack) {
    TempFolder folder("syncutil");
    ASSERT_FALSE(folder.path().empty());
    // The box remembers a map of two tempo entries: 187 at 0000:00:0, 95 at 0004:00:0, the end
    // entry at 1023:03:3 with Continue. The default map the program starts with has one.
    const std::string memory = folder.path() + "/box.txt";
    {
        std::ofstream file(memory);
        file << "F0 00 00 2F 02 20 00 1E 60 00 00 00 0B 0B 40 00 0F 05 7F 7F 0B F7\n";
    }
    const std::map<std::string, std::string> env = {
        {"VANTOR_SYNCBOX", "1"},    {"VANTOR_SYNCBOX_FILE", memory}, {"VANTOR_SYNTH", "off"},
        {"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"},
    };
    PtyProgram syncutil(program_path("syncutil"), {}, env, folder.path());
    ASSERT_TRUE(syncutil.started());

    ASSERT_TRUE(syncutil.wait_for("Press any key to begin", 10s)) << syncutil.output();
    syncutil.type(" ");
    ASSERT_TRUE(syncutil.wait_for("Using IRQ2 and Port 330", 5s)) << syncutil.output();
    syncutil.type(" ");
    ASSERT_TRUE(syncutil.wait_for("Continue", 5s)) << syncutil.output();
    // The program has the terminal in modes of its own while it runs.
    std::string difference;
    EXPECT_FALSE(same_terminal_modes(syncutil.modes(), syncutil.modes_at_start(), difference));

    const std::size_t beforeGet = syncutil.output().size();
    syncutil.type(KEY_F3);
    // (The quick-select letter is drawn in a colour of its own, apart from the rest.)
    ASSERT_TRUE(syncutil.wait_for("et Map", 5s, beforeGet)) << syncutil.output().substr(beforeGet);
    syncutil.type("G");
    // (The terminal is told only what changed: "thru MIDI" stays from the box before.)
    ASSERT_TRUE(syncutil.wait_for("Receiving Tempo Map", 5s, beforeGet))
        << syncutil.output().substr(beforeGet);
    // The box's third row appears where the default map had none: the end entry moved down.
    const std::size_t receiving = syncutil.output().size();
    syncutil.type("\033");  // the menu closed, so that the whole map window shows
    ASSERT_TRUE(syncutil.wait_for("003", 5s, receiving)) << syncutil.output().substr(receiving);
    EXPECT_TRUE(syncutil.wait_for("187", 2s, receiving)) << syncutil.output().substr(receiving);
    EXPECT_TRUE(syncutil.wait_for("0004:00:0", 2s, receiving))
        << syncutil.output().substr(receiving);

    const std::size_t beforeQuit = syncutil.output().size();
    syncutil.type(KEY_F2);
    ASSERT_TRUE(syncutil.wait_for("uit       ", 5s, beforeQuit))
        << syncutil.output().substr(beforeQuit);
    syncutil.type("Q");
    ASSERT_TRUE(syncutil.wait_for("Are you sure?", 5s, beforeQuit))
        << syncutil.output().substr(beforeQuit);
    syncutil.type("\r");  // Enter takes the default answer, Y
    const int status = syncutil.wait_exit(10s);
    ASSERT_NE(status, -1) << "syncutil did not end on the quit question";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(same_terminal_modes(syncutil.modes(), syncutil.modes_at_start(), difference))
        << difference;
    // The full-screen page is left, so the user's own screen comes back.
    EXPECT_NE(syncutil.output().find("\033[?1049l", beforeQuit), std::string::npos);
}

TEST(SyncutilWithSyncBox, CtrlCAsksTheQuitQuestionRatherThanLosingTheMap) {
    TempFolder folder("syncutil");
    ASSERT_FALSE(folder.path().empty());
    const std::map<std::string, std::string> env = {
        {"VANTOR_SYNCBOX", "1"}, {"VANTOR_SYNCBOX_FILE", folder.path() + "/box.txt"},
        {"VANTOR_SYNTH", "off"}, {"TERM", "xterm-256color"},
        {"LC_ALL", "C.UTF-8"},
    };
    PtyProgram syncutil(program_path("syncutil"), {}, env, folder.path());
    ASSERT_TRUE(syncutil.started());
    ASSERT_TRUE(syncutil.wait_for("Press any key to begin", 10s)) << syncutil.output();
    syncutil.type(" ");
    ASSERT_TRUE(syncutil.wait_for("Using IRQ2 and Port 330", 5s)) << syncutil.output();
    syncutil.type(" ");
    ASSERT_TRUE(syncutil.wait_for("Continue", 5s)) << syncutil.output();

    // Answered N, the program goes on with its map.
    std::size_t from = syncutil.output().size();
    syncutil.type("\003");
    ASSERT_TRUE(syncutil.wait_for("Are you sure?", 5s, from)) << syncutil.output().substr(from);
    syncutil.type("n");
    EXPECT_EQ(syncutil.wait_exit(1s), -1) << "ended on Ctrl-C answered N";
    // Answered with Enter (Y), it ends as Quit does.
    from = syncutil.output().size();
    syncutil.type("\003");
    ASSERT_TRUE(syncutil.wait_for("Are you sure?", 5s, from)) << syncutil.output().substr(from);
    syncutil.type("\r");
    const int status = syncutil.wait_exit(10s);
    ASSERT_NE(status, -1) << "syncutil did not end on the quit question";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string difference;
    EXPECT_TRUE(same_terminal_modes(syncutil.modes(), syncutil.modes_at_start(), difference))
        << difference;
}
