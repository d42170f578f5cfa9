// The record-and-playback test: the questions and their branches, notes from MIDI IN recorded
// and played back on MIDI OUT at their times, and a recording that outgrows the buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include "cardtest_run.h"

namespace {

using namespace cardtest_run;
using namespace cardtest_texts;

// Up to the record-and-playback questions, without a cable (the card's thru would loop a
// cable's bytes forever while recording): continuity fails, the rest passes.
const std::string KEYS_TO_QUESTIONS =
    "at 10 key Space\nat 20 key Space\nat 30 key Space\n"
    "at 3000 key Space\nat 3010 key Space\nat 5000 key Space\nat 5010 key y\n"
    "at 5020 key Space\nat 5030 key Space\n"
    "at 20000 key Space\n";

struct Byte {
    double ms;
    std::string hex;
};

// MIDI OUT byte by byte, each with the time its first bit started.
std::vector<Byte> midi_out_bytes(const ScenarioResult& r) {
    std::vector<Byte> bytes;
    for (const auto& b : vantor::testing::midi_bytes(vantor::testing::midi_out(r))) {
        char hex[12];
        std::snprintf(hex, sizeof hex, "%02X", b.value);
        bytes.push_back({b.ms, hex});
    }
    return bytes;
}

// Times at which the two bytes `a b` went out back to back.
std::vector<double> times_of(const std::vector<Byte>& bytes, const std::string& a,
                             const std::string& b) {
    std::vector<double> times;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i].hex == a && bytes[i + 1].hex == b) times.push_back(bytes[i].ms);
    return times;
}

double command_time(const ScenarioResult& r, const std::string& command) {
    for (const auto& e : vantor::testing::card_exchanges(r))
        if (e.what == "cmd" && e.hex() == command) return e.ms;
    return -1;
}

// What the program wrote to the card while it played (from the first 0x0A to the reset).
std::vector<std::string> puts_while_playing(const ScenarioResult& r) {
    std::vector<std::string> puts;
    bool playing = false;
    for (const auto& e : vantor::testing::card_exchanges(r)) {
        if (e.what == "cmd" && e.value == 0x0A && !playing)
            playing = true;
        else if (e.what == "cmd" && e.value == 0xFF)
            playing = false;
        else if (playing && e.what == "put")
            puts.push_back(e.hex());
    }
    return puts;
}

// Time of the first command `command` after `from` ms; -1 when there is none.
double command_time_after(const ScenarioResult& r, const std::string& command, double from) {
    for (const auto& e : vantor::testing::card_exchanges(r))
        if (e.what == "cmd" && e.hex() == command && e.ms > from) return e.ms;
    return -1;
}

// The measure/beat lines of one display in order, checked against the clock count they show.
void expect_clock_lines(const std::string& out, const std::string& lead, int atLeast) {
    std::regex line(lead + " measure ([0-9]+), beat ([0-9]+)\\.\r");
    int clock = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it, ++clock) {
        ASSERT_EQ(std::stoi((*it)[1].str()), clock / 8 + 1) << lead << " line " << clock;
        ASSERT_EQ(std::stoi((*it)[2].str()), clock % 8 / 2 + 1) << lead << " line " << clock;
    }
    EXPECT_GE(clock, atLeast) << lead;
}

std::string record_screen_start() { return new_screen() + START_RECORDING + STOP_RECORDING; }

TEST(RecordAndPlay, NotesFromMidiInArePlayedBackAtTheirTimes) {
    ScenarioResult r =
        run(KEYS_TO_QUESTIONS + "at 20010 key y\n"      // synthesizer
                                "at 20020 key y\n"      // keyboard and module
                                "at 20030 key Space\n"  // the diagram's own prompt line
                                "at 20040 key Space\n"  // start recording
                                "at 21000 midi 90 3C 40\n"
                                "at 21500 midi 80 3C 00\n"
                                "at 22000 midi 90 3E 50\n"
                                "at 22500 midi 3E 00\n"  // running status
                                "at 24000 key Space\n"   // stop recording
                                "at 30000 key Space\n"   // play back
                                "at 40000 key y\n"       // it played correctly
                                "at 40010 key Space\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;

    const std::string questions = new_screen() + RECORD_PLAY_BEFORE + SYNTH_QUESTION + "y" +
                                  MODULE_QUESTION + "y" + HOOK_UP_BOTH +
                                  KEYBOARD_AND_MODULE_DIAGRAM;
    std::size_t at = r.out.find(questions + record_screen_start());
    ASSERT_NE(at, std::string::npos) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\n\n([0-9]+) bytes recorded\n\n")));
    int recorded = std::stoi(m[1].str());
    // Four events of timing byte and message, overflows for the four seconds, the closing pair.
    EXPECT_GT(recorded, 4 * 3 + 2);
    EXPECT_LT(recorded, 100);
    EXPECT_NE(r.out.find(m[0].str() + START_PLAYBACK + STOP_PLAYBACK), std::string::npos);
    EXPECT_TRUE(ends_with(r.out, PLAYBACK_QUESTION + "y" + RECORD_PLAY_OK + PROMPT + new_screen() +
                                     VERDICT_FAILED_START + "(800) 555-0147.\n\n\n\n" + EXITING));
    expect_clock_lines(r.out, "Recording", 8);  // four seconds at two per beat
    expect_clock_lines(r.out, "Playing back", 8);

    // Thru echoes each note while recording; the playback sends it again, as far from the
    // start of play as it was from the start of the recording.
    std::vector<Byte> out = midi_out_bytes(r);
    double recordStart = command_time(r, "22");
    double playStart = -1;
    for (const auto& e : vantor::testing::card_exchanges(r)) {
        if (e.what == "cmd" && e.value == 0x0A && e.ms > 30000) {
            playStart = e.ms;
            break;
        }
    }
    ASSERT_GT(recordStart, 20000);
    ASSERT_GT(playStart, 30000);
    struct Note {
        const char* a;
        const char* b;
        double inMs;
    } notes[] = {
        {"3C", "40", 21000}, {"3C", "00", 21500}, {"3E", "50", 22000}, {"3E", "00", 22500}};
    // One clock at the card's default 100 beats a minute and 120 clocks a beat is 5 ms.
    const double clockMs = 60000.0 / 100 / 120;
    for (const Note& n : notes) {
        std::vector<double> times = times_of(out, n.a, n.b);
        ASSERT_EQ(times.size(), 2u) << n.a << ' ' << n.b;
        EXPECT_NEAR(times[0], n.inMs + 0.32, 1.0) << "thru of " << n.a << ' ' << n.b;
        EXPECT_NEAR(times[1] - playStart, n.inMs - recordStart, 2 * clockMs) << n.a << ' ' << n.b;
    }
}

// However the playback ends, by a key while a note sounds or by itself at the take's end, the
// card is stopped with MIDI Stop and sends All Notes Off on every channel, and nothing starts
// again after it.
TEST(RecordAndPlay, StoppedPlaybackReleasesItsNotesAndSendsMidiStop) {
    std::string allNotesOff;
    for (int ch = 0; ch < 16; ++ch) {
        char text[16];
        std::snprintf(text, sizeof text, " B%X 7B 00", ch);
        allNotesOff += text;
    }
    struct Case {
        const char* what;
        std::string keys;  // from the start of the playback on
    };
    const Case cases[] = {
        {"a key while the note sounds", "at 26500 key Space\nat 30000 key y\n"},
        {"the take played to its end", "at 30000 key y\n"},
    };
    for (const Case& c : cases) {
        ScenarioResult r = run(KEYS_TO_QUESTIONS +
                               "at 20010 key y\nat 20020 key y\nat 20030 key Space\n"
                               "at 20040 key Space\n"  // start recording
                               "at 21000 midi 90 3C 40\n"
                               "at 23000 midi 80 3C 00\n"
                               "at 24000 key Space\n"    // stop recording
                               "at 25000 key Space\n" +  // play back
                               c.keys +
                               "at 30010 key Esc\n");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const double playAt = command_time_after(r, "0A", 24500);
        const double stopAt = command_time_after(r, "05", playAt);
        ASSERT_GT(playAt, 25000) << c.what;
        ASSERT_GT(stopAt, playAt) << c.what;
        // The commands that end it: clock to host off, stop with MIDI Stop, the reset 500 ms on.
        std::string commands = joined(exchanges(r, "cmd"));
        EXPECT_NE(commands.find("0A 94 05 FF"), std::string::npos) << c.what << ": " << commands;
        // MIDI OUT from the stop on: MIDI Stop as soon as the line is free, All Notes Off on
        // every channel, and nothing after it.
        const std::vector<Byte> out = midi_out_bytes(r);
        std::size_t from = 0;
        while (from < out.size() && (out[from].ms < stopAt || out[from].hex != "FC")) ++from;
        std::string tail;
        for (std::size_t i = from; i < out.size(); ++i)
            tail += (tail.empty() ? "" : " ") + out[i].hex;
        EXPECT_EQ(tail, "FC" + allNotesOff) << c.what;
        ASSERT_LT(from, out.size()) << c.what;
        EXPECT_LT(out[from].ms - stopAt, 1.0) << c.what;
        // The note played, and nothing but that one start began the playback.
        std::size_t starts = 0, notes = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].ms < playAt) continue;
            starts += out[i].hex == "FA";
            notes += out[i].hex == "90" && i + 2 < out.size() && out[i + 1].hex == "3C" &&
                     out[i + 2].hex == "40";
        }
        EXPECT_EQ(starts, 1u) << c.what;
        EXPECT_EQ(notes, 1u) << c.what;
    }
}

TEST(RecordAndPlay, KeyboardOnlyTurnsThruOffAndBackOnWhenNothingSounds) {
    struct Case {
        char sounds;
        std::string text;      // after the thru question
        std::string commands;  // from the reset before the question to the start of recording
    } cases[] = {
        {'n', "n" + THRU_BACK_ON + PROMPT + record_screen_start(),
         "FF 33 88 FF E4 E6 E7 8C 95 83 22"},
        {'y', "y" + record_screen_start(), "FF 33 88 E4 E6 E7 8C 95 83 22"},
    };
    for (const Case& c : cases) {
        ScenarioResult r =
            run(KEYS_TO_QUESTIONS +
                "at 20010 key y\nat 20020 key n\n"
                "at 20030 key Space\n"  // diagram 3's prompt
                "at 20040 key " +
                c.sounds +
                "\n"
                "at 20050 key Space\n"  // the turning-back prompt, or start recording
                "at 20060 key Space\n"  // start recording, or stop it
                "at 21000 key Esc\n");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::string expected = new_screen() + RECORD_PLAY_BEFORE + SYNTH_QUESTION + "y" +
                                     MODULE_QUESTION + "n" + HOOK_UP_KEYBOARD + KEYBOARD_DIAGRAM +
                                     PROMPT + new_screen() + THRU_OFF + THRU_QUESTION + c.text;
        EXPECT_NE(r.out.find(expected), std::string::npos) << c.sounds << "\n"
                                                           << r.out.substr(r.out.size() - 2500);
        std::string commands = joined(exchanges(r, "cmd"));
        EXPECT_NE(commands.find(c.commands), std::string::npos) << c.sounds << ": " << commands;
    }
}

TEST(RecordAndPlay, RecordingWithoutNotesPlaysBackToItsEnd) {
    ScenarioResult r =
        run(KEYS_TO_QUESTIONS + "at 20010 key y\nat 20020 key y\nat 20030 key Space\n"
                                "at 20040 key Space\n"  // start recording
                                "at 23000 key Space\n"  // stop it
                                "at 25000 key Space\n"  // play back
                                "at 35000 key n\n"      // did not play correctly
                                "at 35010 key Esc\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(PLAYBACK_QUESTION + "n" + RECORD_PLAY_FAILED + PROMPT + CLEAR),
              std::string::npos);
    // What the program answered to the card's requests during play: overflows, then the
    // closing timing byte and 0xFC, and nothing after it.
    const std::vector<std::string> playPuts = puts_while_playing(r);
    ASSERT_GE(playPuts.size(), 2u);
    const std::vector<std::string>& stream = playPuts;
    EXPECT_EQ(stream.back(), "FC");
    for (std::size_t i = 0; i + 2 < stream.size(); ++i) EXPECT_EQ(stream[i], "F8") << i;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\n\n([0-9]+) bytes recorded\n\n")));
    EXPECT_EQ(std::stoul(m[1].str()), stream.size());
}

// A take longer than the 16384-byte buffer stops by itself, keeps its closing 0xFC, and the
// playback sends exactly what was kept.
TEST(RecordAndPlay, RecordingPastTheBufferStopsCleanly) {
    // A note every 1.5 ms: the card keeps running status, so each is stored as a timing byte
    // and two data bytes, and 6000 of them (9 s of MIDI IN) are more than the buffer holds.
    std::string notes;
    char line[64];
    for (int i = 0; i < 6000; ++i) {
        std::snprintf(line, sizeof line, "at %.1f midi 90 3C %s\n", 21000 + i * 1.5,
                      i % 2 == 0 ? "40" : "00");
        notes += line;
    }
    ScenarioResult r = run(KEYS_TO_QUESTIONS +
                           "at 20010 key y\nat 20020 key y\nat 20030 key Space\n"
                           "at 20040 key Space\n" +
                           notes +
                           "at 40000 key Space\n"  // play back (the recording stopped by itself)
                           "at 60000 key y\n"
                           "at 60010 key Esc\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.out, m,
        std::regex(
            "The record buffer is full; recording stopped\\.\n\n([0-9]+) bytes recorded\n\n")))
        << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    unsigned recorded = std::stoul(m[1].str());
    EXPECT_LE(recorded, 16384u);
    EXPECT_GT(recorded, 16384u - 8);
    // The recording ended before the user's key: the stop came while the notes still arrived.
    double stopAt = command_time(r, "11");
    EXPECT_GT(stopAt, 21000);
    EXPECT_LT(stopAt, 21000 + 6000 * 1.5);

    // The played stream: every byte that was kept, ending in the closing pair.
    const std::vector<std::string> playPuts = puts_while_playing(r);
    EXPECT_EQ(playPuts.size(), recorded);
    EXPECT_EQ(playPuts.back(), "FC");
    EXPECT_NE(r.out.find(PLAYBACK_QUESTION + "y" + RECORD_PLAY_OK + PROMPT + CLEAR),
              std::string::npos);
}

}  // namespace
