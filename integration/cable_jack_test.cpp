// The emulated loop cable beside real MIDI ports: with VANTOR_CABLE=1 the cable is the only
// thing at the card's MIDI IN. A host port feeding it as well would put its bytes in among the
// cable's in mid-message (the monitor showed a note played in as a different one, over and
// over); MIDI OUT still reaches the host's port as well as the cable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "jack_peer.h"
#include "midi/testing/jack_rig.h"
#include "program_env.h"
#include "pty_program.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

// The server's port names, one a line, as jack_lsp lists them.
std::string jack_ports() {
    std::string listed;
    if (FILE* lsp = popen("jack_lsp 2>/dev/null", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, lsp)) listed += line;
        pclose(lsp);
    }
    return listed;
}

}  // namespace

TEST(CableOverJack, TheCableAloneIsAtMidiInAndTheContinuityTestPasses) {
    JackServer server(64);
    ASSERT_TRUE(server.up()) << server.why();
    JackPeer peer("vantor-peer");
    ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
    TempFolder folder("cable");
    PtyProgram cardtest(program_path("cardtest"), {},
                        {{"VANTOR_MIDI", "jack"},
                         {"VANTOR_CABLE", "1"},
                         {"VANTOR_MIDI_OUT", peer.in_name()},
                         {"VANTOR_METRONOME", "none"},
                         {"TERM", "xterm-256color"}},
                        folder.path());
    ASSERT_TRUE(cardtest.started());
    ASSERT_TRUE(cardtest.wait_for("Press any key to continue, ESC to abort.", 10s))
        << cardtest.output();
    ASSERT_TRUE(peer.wait_until_connected("VANTOR:VANTOR MIDI OUT", peer.in_name(), 5000));
    const std::string ports = jack_ports();
    EXPECT_NE(ports.find("VANTOR:VANTOR MIDI OUT\n"), std::string::npos) << ports;
    EXPECT_EQ(ports.find("VANTOR:VANTOR MIDI IN\n"), std::string::npos) << ports;

    cardtest.type(" ");
    ASSERT_TRUE(cardtest.wait_for("Found! -- ARVELIN VANTOR card at address 330", 10s))
        << cardtest.output();
    cardtest.type(" ");
    ASSERT_TRUE(cardtest.wait_for("MIDI IN and MIDI OUT continuity", 10s)) << cardtest.output();
    std::this_thread::sleep_for(200ms);
    const std::size_t before = cardtest.output().size();
    cardtest.type(" ");
    EXPECT_TRUE(cardtest.wait_for("Continuity OK!", 10s, before)) << cardtest.output();
    cardtest.type("\033");
    EXPECT_NE(cardtest.wait_exit(10s), -1);
}

// Naming a host port for MIDI IN beside the cable asks for two cables on one jack: one line
// and status 2 before anything starts.
TEST(CableOverJack, AHostPortNamedForMidiInBesideTheCableIsRefused) {
    TempFolder folder("cable-and-in");
    PtyProgram midimon(program_path("midimon"), {},
                       {{"VANTOR_MIDI", "none"},
                        {"VANTOR_CABLE", "1"},
                        {"VANTOR_MIDI_IN", "USB Keyboard"},
                        {"TERM", "xterm-256color"}},
                       folder.path());
    ASSERT_TRUE(midimon.started());
    const int status = midimon.wait_exit(10s);
    ASSERT_NE(status, -1) << midimon.output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(midimon.output(), "vantor: VANTOR_MIDI_IN cannot be used with VANTOR_CABLE: the loop "
                                "cable takes the card's MIDI IN\r\n");
}
