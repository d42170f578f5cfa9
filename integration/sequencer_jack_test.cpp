// The sequencer as a user runs it: in a terminal, its MIDI jacks on JACK. R and the space bar
// start a take after the count-down; notes a JACK client plays in are recorded; the space bar
// stops the take at the measure's end; 1 saves it to track 1; P plays it back, and the notes
// arrive at "VANTOR MIDI OUT" in order at the spacing they were played in. Esc and Y quit,
// and the terminal is as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "jack_peer.h"
#include "midi/testing/jack_rig.h"
#include "program_env.h"
#include "pty_program.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

using Message = std::vector<std::uint8_t>;

bool is_note(const PeerEvent& e) {
    return !e.click && !e.bytes.empty() && (e.bytes[0] & 0xE0) == 0x80;
}

// The metronome's clicks: their note-ons.
std::vector<PeerEvent> clicks_of(const std::vector<PeerEvent>& events) {
    std::vector<PeerEvent> clicks;
    for (const auto& e : events)
        if (e.click && e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0)
            clicks.push_back(e);
    return clicks;
}

std::vector<PeerEvent> notes_after(const std::vector<PeerEvent>& events, std::size_t from) {
    std::vector<PeerEvent> notes;
    for (std::size_t i = from; i < events.size(); ++i)
        if (is_note(events[i])) notes.push_back(events[i]);
    return notes;
}

double ms_between(const JackPeer& peer, std::int64_t fromFrame, std::int64_t toFrame) {
    return static_cast<double>(peer.usecs_of(toFrame) - peer.usecs_of(fromFrame)) / 1000.0;
}

}  // namespace

TEST(SequencerOverJack, ATakeRecordedFromJackPlaysBackAtItsSpacing) {
    std::string serverName;
    std::vector<pid_t> pids;
    {
        // With real-time priority where the host grants it, as users run JACK for music.
        JackServer server(64, true);
        ASSERT_TRUE(server.up()) << server.why();
        serverName = server.name();
        JackPeer peer("vantor-peer");
        ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
        TempFolder folder("sequencer");

        PtyProgram sequencer(program_path("sequencer"), {}, jack_program_env(peer, true),
                             folder.path());
        ASSERT_TRUE(sequencer.started());
        pids.push_back(sequencer.pid());
        ASSERT_TRUE(peer.wait_until_connected(peer.out_name(), "VANTOR:VANTOR MIDI IN", 10000))
            << sequencer.output();
        ASSERT_TRUE(peer.wait_until_connected("VANTOR:VANTOR MIDI OUT", peer.in_name(), 5000));
        // The main screen is up when its function-key line is drawn ("F1" is highlighted, so
        // only the rest of the word arrives in one piece); give the drawing a moment to finish.
        ASSERT_TRUE(sequencer.wait_for("-Help", 10s)) << sequencer.output();
        std::this_thread::sleep_for(300ms);
        const MissedPeriods missed(peer);

        std::size_t mark = sequencer.output().size();
        sequencer.type("r");
        ASSERT_TRUE(sequencer.wait_for("RECORD READY", 5s, mark))
            << sequencer.output().substr(mark);
        mark = sequencer.output().size();
        sequencer.type(" ");
        // One measure of count-down (4/4 at 100 beats a minute: 2.4 s), then the card records.
        ASSERT_TRUE(sequencer.wait_for("RECORDING", 8s, mark)) << sequencer.output().substr(mark);
        std::this_thread::sleep_for(100ms);

        // A little tune with uneven gaps, inside the first measure.
        const std::vector<std::pair<Message, int>> tune = {
            {{0x90, 60, 100}, 0}, {{0x80, 60, 0}, 250},  {{0x90, 64, 90}, 410},
            {{0x80, 64, 0}, 700}, {{0x90, 67, 80}, 900}, {{0x80, 67, 0}, 1350},
        };
        std::vector<std::int64_t> sentFrames;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& [message, atMs] : tune) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(atMs));
            const std::int64_t frame = peer.send(message);
            ASSERT_GE(frame, 0);
            sentFrames.push_back(frame);
        }
        mark = sequencer.output().size();
        sequencer.type(" ");
        // The take stops at the end of the measure and asks where to save it.
        ASSERT_TRUE(sequencer.wait_for("SAVE RECORDING", 8s, mark))
            << sequencer.output().substr(mark);
        sequencer.type("1");
        std::this_thread::sleep_for(500ms);

        // The metronome for recording (on in a new song, without accents) clicked every beat
        // of the count-down and of the take: 600 ms apart at 100 beats a minute, the normal
        // click note on the percussion channel, into its own port and not into MIDI OUT.
        const auto clicks = clicks_of(peer.received());
        ASSERT_GE(clicks.size(), 8u);
        for (std::size_t i = 0; i < clicks.size(); ++i) {
            EXPECT_EQ(clicks[i].bytes, (Message{0x99, 77, 96})) << "click " << i;
            if (i > 0) {
                EXPECT_NEAR(ms_between(peer, clicks[i - 1].frame, clicks[i].frame), 600.0, 3.0)
                    << "click " << i;
            }
        }
        // MIDI thru is on in a new song: the card passed the notes on while it recorded them.
        const std::size_t beforePlay = peer.received().size();
        const auto thru = notes_after(peer.received(), 0);
        ASSERT_EQ(thru.size(), tune.size());
        for (std::size_t i = 0; i < tune.size(); ++i)
            EXPECT_EQ(thru[i].bytes, tune[i].first) << "thru " << i;

        sequencer.type("p");
        std::vector<PeerEvent> played;
        for (int waited = 0; waited < 10000 && played.size() < tune.size(); waited += 50) {
            std::this_thread::sleep_for(50ms);
            played = notes_after(peer.received(), beforePlay);
        }
        ASSERT_EQ(played.size(), tune.size()) << sequencer.output().substr(mark);
        // One clock of the card at 100 beats a minute (120 clocks a quarter) is 5 ms: that is how
        // finely a take is timed, so each note may move by up to a clock. JACK periods of 64
        // frames on the way in and out, and a server without real-time priority on a busy host,
        // add a few milliseconds more.
        const double toleranceMs = 5.0 + 4.0;
        for (std::size_t i = 0; i < tune.size(); ++i) {
            EXPECT_EQ(played[i].bytes, tune[i].first) << "note " << i;
            if (i == 0) continue;
            const double recorded = ms_between(peer, sentFrames[0], sentFrames[i]);
            const double playedMs = ms_between(peer, played[0].frame, played[i].frame);
            EXPECT_NEAR(playedMs, recorded, toleranceMs) << "note " << i;
            if (std::getenv("VANTOR_SHOW_TIMES"))
                std::printf("note %zu: played in at %.3f ms, out at %.3f ms\n", i, recorded,
                            playedMs);
        }

        // Playback ends by itself at the track's end, with nothing played twice; then Esc
        // and Y quit.
        std::this_thread::sleep_for(3000ms);
        EXPECT_EQ(notes_after(peer.received(), beforePlay).size(), tune.size());
        // The metronome for playing is off in a new song: the take stopped it for good.
        EXPECT_EQ(clicks_of(peer.received()).size(), clicks.size());
        sequencer.type("\x1b");
        std::this_thread::sleep_for(300ms);
        sequencer.type("y");
        const int status = sequencer.wait_exit(5s);
        ASSERT_NE(status, -1) << "the sequencer did not quit";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::string difference;
        EXPECT_TRUE(same_terminal_modes(sequencer.modes(), sequencer.modes_at_start(), difference))
            << difference;
    }
    // The program, the server and its shared memory are gone with the run.
    EXPECT_EQ(leftovers(serverName, pids), "");
}
