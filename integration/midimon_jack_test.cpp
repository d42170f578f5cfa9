// midimon as a user runs it: in a terminal, its MIDI jacks on JACK. A key starts the monitor;
// messages a JACK client plays into "VANTOR MIDI IN" appear as lines and come back, byte for
// byte and in order, on "VANTOR MIDI OUT"; a key ends it and the terminal is as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "jack_peer.h"
#include "midi/testing/jack_rig.h"
#include "program_env.h"
#include "pty_program.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

TEST(MidimonOverJack, LinesOnTheTerminalAndTheSameBytesBackOut) {
    std::string serverName;
    std::vector<pid_t> pids;
    {
        JackServer server(64);
        ASSERT_TRUE(server.up()) << server.why();
        serverName = server.name();
        JackPeer peer("vantor-peer");
        ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
        TempFolder folder("midimon");

        PtyProgram midimon(program_path("midimon"), {}, jack_program_env(peer), folder.path());
        ASSERT_TRUE(midimon.started());
        pids.push_back(midimon.pid());
        ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 10s)) << midimon.output();
        ASSERT_TRUE(peer.wait_until_connected(peer.out_name(), "VANTOR:VANTOR MIDI IN", 5000));
        ASSERT_TRUE(peer.wait_until_connected("VANTOR:VANTOR MIDI OUT", peer.in_name(), 5000));
        // The program has the terminal in modes of its own while it runs (keys one at a time, no
        // echo), so that the modes found after it are its doing.
        std::string difference;
        EXPECT_FALSE(same_terminal_modes(midimon.modes(), midimon.modes_at_start(), difference));
        const std::size_t monitorStart = midimon.output().size();
        midimon.type(" ");
        // The card goes into UART mode right after the key; give it a moment.
        std::this_thread::sleep_for(300ms);

        const std::vector<std::vector<std::uint8_t>> sent = {
            {0x90, 0x3C, 0x40}, {0x80, 0x3C, 0x00},       {0xB0, 0x07, 0x64}, {0xC2, 0x05},
            {0xE0, 0x00, 0x40}, {0xF0, 0x7E, 0x01, 0xF7}, {0x99, 0x24, 0x7F},
        };
        for (const auto& message : sent) {
            ASSERT_GE(peer.send(message), 0);
            std::this_thread::sleep_for(20ms);
        }

        const char* lines[] = {
            "Note On            Channel  1    Note      60    Velocity  64",
            "Note Off           Channel  1    Note      60    Velocity   0",
            "Controller         Channel  1    Type       7    Value    100",
            "Program            Channel  3    Number     5",
            "Pitch Bend         Channel  1    Amount     0",
            "System Exclusive",
            "7E  01  ",
            "End of Exclusive",
            "Note On            Channel 10    Note      36    Velocity 127",
        };
        std::size_t from = monitorStart;
        for (const char* line : lines) {
            ASSERT_TRUE(midimon.wait_for(line, 3s, from)) << "missing: " << line << "\n"
                                                          << midimon.output().substr(monitorStart);
            from = midimon.output().find(line, from) + 1;
        }

        // The echo: every byte, the System Exclusive included, back out whole and in order.
        std::vector<PeerEvent> echoed;
        for (int waited = 0; waited < 3000 && echoed.size() < sent.size(); waited += 20) {
            std::this_thread::sleep_for(20ms);
            echoed = peer.received();
        }
        ASSERT_EQ(echoed.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(echoed[i].bytes, sent[i]) << "message " << i;
            if (i > 0) {
                EXPECT_GE(echoed[i].frame, echoed[i - 1].frame) << "message " << i;
            }
        }

        midimon.type("q");
        const int status = midimon.wait_exit(5s);
        ASSERT_NE(status, -1) << "midimon did not end on a key";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n"
                                                                   << midimon.output();
        EXPECT_TRUE(same_terminal_modes(midimon.modes(), midimon.modes_at_start(), difference))
            << difference;
    }
    // The program, the server and its shared memory are gone with the run.
    EXPECT_EQ(leftovers(serverName, pids), "");
}

// A burst far faster than lines can be printed: the ring carries it, every message still gets
// its line, and the echo keeps pace, whole and in order.
TEST(MidimonOverJack, ABurstOfNotesIsShownAndEchoedWhole) {
    std::string serverName;
    std::vector<pid_t> pids;
    {
        JackServer server(64);
        ASSERT_TRUE(server.up()) << server.why();
        serverName = server.name();
        JackPeer peer("vantor-peer");
        ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
        TempFolder folder("midimon");
        PtyProgram midimon(program_path("midimon"), {}, jack_program_env(peer), folder.path());
        ASSERT_TRUE(midimon.started());
        pids.push_back(midimon.pid());
        ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 10s)) << midimon.output();
        ASSERT_TRUE(peer.wait_until_connected(peer.out_name(), "VANTOR:VANTOR MIDI IN", 5000));
        ASSERT_TRUE(peer.wait_until_connected("VANTOR:VANTOR MIDI OUT", peer.in_name(), 5000));
        const std::size_t monitorStart = midimon.output().size();
        midimon.type(" ");
        std::this_thread::sleep_for(300ms);

        // 300 notes on and off across the channels and the keyboard: 1800 bytes, about
        // 0.6 s of MIDI wire.
        std::vector<std::vector<std::uint8_t>> burst;
        for (int i = 0; i < 300; ++i) {
            const auto channel = static_cast<std::uint8_t>(i % 16);
            const auto note = static_cast<std::uint8_t>(24 + i % 96);
            burst.push_back({static_cast<std::uint8_t>(0x90 | channel), note,
                             static_cast<std::uint8_t>(1 + i % 127)});
        }
        const MissedPeriods missed(peer);
        const std::size_t before = peer.received().size();
        ASSERT_GE(peer.send_burst(burst), 0);

        std::vector<PeerEvent> echoed;
        for (int waited = 0; waited < 5000 && echoed.size() < burst.size(); waited += 20) {
            std::this_thread::sleep_for(20ms);
            echoed = peer.received();
            echoed.erase(echoed.begin(), echoed.begin() + static_cast<std::ptrdiff_t>(before));
        }
        // Each echo matched to its note, in order. A note without its echo is the server's loss
        // only when the server ran a period without the test's client between the echoes
        // around it (the client never saw what was played to it then); any other is ours.
        const auto skipped = peer.frames_skipped();
        std::string lostByServer, lost;
        std::size_t matched = 0;
        for (std::size_t i = 0; i < burst.size(); ++i) {
            if (matched < echoed.size() && echoed[matched].bytes == burst[i]) {
                ++matched;
                continue;
            }
            const std::int64_t after = matched > 0 ? echoed[matched - 1].frame : 0;
            const std::int64_t upTo = matched < echoed.size() ? echoed[matched].frame : INT64_MAX;
            const bool serverLeftUsOut =
                std::any_of(skipped.begin(), skipped.end(), [&](const auto& frames) {
                    return frames.first < upTo && frames.second > after;
                });
            (serverLeftUsOut ? lostByServer : lost) += " " + std::to_string(i);
        }
        EXPECT_EQ(lost, "") << "notes not echoed although the test's client ran meanwhile";
        EXPECT_GT(matched, burst.size() * 9 / 10) << "the echo stopped";
        if (!lostByServer.empty())
            std::printf("echoes lost in periods the server ran without the test's client:%s\n",
                        lostByServer.c_str());

        // The last note's line, and as many Note On lines as notes.
        ASSERT_TRUE(midimon.wait_for(
            "Note On            Channel 12    Note      35    Velocity  46", 10s, monitorStart));
        std::this_thread::sleep_for(200ms);
        const std::string shown = midimon.output().substr(monitorStart);
        std::size_t lines = 0;
        for (std::size_t at = shown.find("Note On "); at != std::string::npos;
             at = shown.find("Note On ", at + 1))
            ++lines;
        EXPECT_EQ(lines, burst.size());

        midimon.type("q");
        const int status = midimon.wait_exit(5s);
        ASSERT_NE(status, -1) << "midimon did not end on a key";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(leftovers(serverName, pids), "");
}
