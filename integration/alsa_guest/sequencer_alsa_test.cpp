// The sequencer with its jacks on the kernel's sequencer: a take played in by aplaymidi is
// recorded and played back into arecordmidi, whose file has the take's notes at their times;
// the metronome clicks on its own port (1), never on the card's (0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "alsa_tools.h"
#include "program_env.h"
#include "pty_program.h"
#include "smf.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

using Message = std::vector<std::uint8_t>;

bool is_note(const TimedMessage& m) { return (m.bytes[0] & 0xE0) == 0x80; }
bool is_click(const TimedMessage& m) {
    return m.bytes.size() == 3 && m.bytes[0] == 0x99 && m.bytes[2] > 0;
}

std::vector<TimedMessage> recorded(const std::string& path) {
    std::string error;
    auto messages = read_midi_file(path, error);
    EXPECT_EQ(error, "");
    return messages;
}

// arecordmidi at 120 beats a minute and 960 ticks a beat: a tick is 0.52 ms.
constexpr double FILE_TICK_MS = 60000.0 / 120 / 960;
// The guest runs in plain emulation, where a single event now and then is late (bench/
// alsa_timing shows the spread; 13 ms was seen on a loaded host): each event gets a clock of
// the card and 20 ms, and the typical event, the median, the millisecond, which is what would
// move if the queue or the card's clock were wrong.
constexpr double ANY_EVENT_MS = 5.0 + 20.0;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

TEST(SequencerOverAlsa, ATakeFromAplaymidiPlaysBackIntoArecordmidiAtItsTimes) {
    TempFolder folder("sequencer-alsa");
    const std::string dir = folder.path();
    PtyProgram sequencer(program_path("sequencer"), {}, alsa_program_env(), dir);
    ASSERT_TRUE(sequencer.started());
    ASSERT_TRUE(sequencer.wait_for("-Help", 20s)) << sequencer.output();
    ASSERT_TRUE(wait_for_alsa_client("VANTOR", 5s));
    const auto client = alsa_client("VANTOR");
    ASSERT_TRUE(client);
    const std::string cardPort = std::to_string(*client) + ":0";  // as aconnect -l lists it
    std::this_thread::sleep_for(500ms);

    // The take's recorders: the metronome's port by client name, the card's by number.
    const std::vector<std::string> resolution = {"-b", "120", "-t", "960"};
    auto recorder = [&](const std::string& port, const std::string& file) {
        std::vector<std::string> args = {"arecordmidi", "-p", port};
        args.insert(args.end(), resolution.begin(), resolution.end());
        args.push_back(dir + "/" + file);
        return std::make_unique<ToolRun>(args, dir + "/" + file + ".log");
    };
    auto clicks = recorder("VANTOR:1", "clicks.mid");
    auto thru = recorder(cardPort, "thru.mid");
    std::this_thread::sleep_for(300ms);

    std::size_t mark = sequencer.output().size();
    sequencer.type("r");
    ASSERT_TRUE(sequencer.wait_for("RECORD READY", 5s, mark)) << sequencer.output().substr(mark);
    mark = sequencer.output().size();
    sequencer.type(" ");
    ASSERT_TRUE(sequencer.wait_for("RECORDING", 8s, mark)) << sequencer.output().substr(mark);
    std::this_thread::sleep_for(100ms);

    // Uneven gaps inside the first measure, each a whole number of the card's clocks (5 ms at
    // 100 beats a minute), so that the take keeps them exactly unless a note falls right at
    // a clock's edge.
    const std::vector<TimedMessage> tune = {
        {0, {0x90, 60, 100}}, {250, {0x80, 60, 0}},  {410, {0x90, 64, 90}},
        {700, {0x80, 64, 0}}, {900, {0x90, 67, 80}}, {1350, {0x80, 67, 0}},
    };
    ASSERT_TRUE(write_midi_file(dir + "/tune.mid", tune));
    std::string played;
    ASSERT_EQ(run_tool({"aplaymidi", "-p", "VANTOR", dir + "/tune.mid"}, played), 0) << played;
    mark = sequencer.output().size();
    sequencer.type(" ");
    ASSERT_TRUE(sequencer.wait_for("SAVE RECORDING", 8s, mark)) << sequencer.output().substr(mark);
    sequencer.type("1");
    std::this_thread::sleep_for(500ms);
    EXPECT_NE(clicks->interrupt(), -1);
    EXPECT_NE(thru->interrupt(), -1);

    // The clicks: every beat of the count-down and the take, 600 ms apart, the normal click
    // note on the percussion channel, on port 1 only; the card's port carried the take (MIDI
    // thru is on in a new song) and no click.
    const auto onClickPort = recorded(dir + "/clicks.mid");
    std::vector<TimedMessage> clickNotes;
    for (const auto& m : onClickPort)
        if (is_click(m)) clickNotes.push_back(m);
    ASSERT_GE(clickNotes.size(), 8u);
    std::vector<double> clickErrors;
    for (std::size_t i = 0; i < clickNotes.size(); ++i) {
        EXPECT_EQ(clickNotes[i].bytes, (Message{0x99, 77, 96})) << "click " << i;
        if (i == 0) continue;
        const double gap = clickNotes[i].ms - clickNotes[i - 1].ms;
        EXPECT_NEAR(gap, 600.0, ANY_EVENT_MS) << "click " << i;
        clickErrors.push_back(std::abs(gap - 600.0));
    }
    EXPECT_LE(median(clickErrors), 1.0 + FILE_TICK_MS);
    for (const auto& m : onClickPort) EXPECT_EQ(m.bytes[0] & 0x0F, 9) << "only clicks on port 1";
    std::vector<Message> thruNotes;
    for (const auto& m : recorded(dir + "/thru.mid")) {
        EXPECT_FALSE(is_click(m)) << "a click on the card's port";
        if (is_note(m)) thruNotes.push_back(m.bytes);
    }
    ASSERT_EQ(thruNotes.size(), tune.size());
    for (std::size_t i = 0; i < tune.size(); ++i) EXPECT_EQ(thruNotes[i], tune[i].bytes) << i;

    auto playback = recorder(cardPort, "playback.mid");
    std::this_thread::sleep_for(300ms);
    sequencer.type("p");
    std::this_thread::sleep_for(4000ms);
    EXPECT_NE(playback->interrupt(), -1);
    std::vector<TimedMessage> notes;
    for (const auto& m : recorded(dir + "/playback.mid"))
        if (is_note(m)) notes.push_back(m);
    ASSERT_EQ(notes.size(), tune.size()) << "each note once";
    // A take is timed in the card's clocks, so a note played at a clock's edge may move by one;
    // apart from that, playback through the ALSA queue holds the notes' times to within a
    // millisecond, at the file's resolution. Times are taken from the notes' common offset
    // (their median), so that one late note does not move the others.
    const double clockMs = 5.0;
    std::vector<double> offsets;
    for (std::size_t i = 0; i < tune.size(); ++i) offsets.push_back(notes[i].ms - tune[i].ms);
    const double offset = median(offsets);
    std::vector<double> offGrid;
    for (std::size_t i = 0; i < tune.size(); ++i) {
        EXPECT_EQ(notes[i].bytes, tune[i].bytes) << "note " << i;
        const double moved = offsets[i] - offset;
        const double clocks = std::round(moved / clockMs);
        EXPECT_LE(std::abs(moved), ANY_EVENT_MS) << "note " << i << " moved " << moved << " ms";
        offGrid.push_back(std::abs(moved - clocks * clockMs));
        if (std::getenv("VANTOR_SHOW_TIMES"))
            std::printf("note %zu: played in at %.0f ms, back out at %.3f ms\n", i, tune[i].ms,
                        notes[i].ms - offset);
    }
    EXPECT_LE(median(offGrid), 1.0 + FILE_TICK_MS);

    // Playback may still run to its measure's end on a slow machine; then Esc asks to quit.
    for (int tries = 0; tries < 3; ++tries) {
        mark = sequencer.output().size();
        sequencer.type("\x1b");
        if (sequencer.wait_for("Quit this program?", 3s, mark)) break;
    }
    sequencer.type("y");
    const int status = sequencer.wait_exit(10s);
    ASSERT_NE(status, -1) << "the sequencer did not quit";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
