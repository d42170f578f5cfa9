// The count-down before a take and the metronome's first clicks: one whole measure of clicks in
// every signature, the take starting on the next downbeat with nothing played during the
// count-down before it, and a playback's first beat clicked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_file_fixtures.h"

namespace {

using seqfiles::Steps;
using seqtest::command_time;
using seqtest::commands;
using vantor::testing::card_exchanges;
using vantor::testing::clicks;
using vantor::testing::run_scenario;

constexpr double CLOCK_MS = 5.0;  // tempo 100, 120 clocks per quarter

Steps& set_signature(Steps& s, int beats, int unit) {
    return s.key("O")
        .key("S")
        .type(std::to_string(beats))
        .key("Enter")
        .type(std::to_string(unit))
        .key("Enter")
        .key("Esc");
}

// The stored bytes of track t in a song file.
std::vector<int> stream_of(const std::string& file, int t) {
    auto length = [&](int track) {
        const auto at = static_cast<std::size_t>(162 + 2 * track);
        return static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
    };
    std::size_t at = 177;
    for (int before = 1; before < t; ++before) at += static_cast<std::size_t>(length(before));
    std::vector<int> out;
    for (int i = 0; i < length(t); ++i) out.push_back(static_cast<unsigned char>(file[at + i]));
    return out;
}

}  // namespace

TEST(CountDown, OneWholeMeasureOfClicksThenTheTakeOnTheNextBeat) {
    struct Case {
        int beats, unit;
        double beatMs;
    };
    for (const Case c :
         {Case{4, 4, 600}, Case{16, 2, 1200}, Case{1, 2, 1200}, Case{3, 8, 300}, Case{2, 4, 600}}) {
        Steps s;
        set_signature(s, c.beats, c.unit);
        const double space = s.at + 100;
        s.key("R").key("Space");
        const double measureMs = c.beats * c.beatMs;
        s.pause(measureMs + 2 * c.beatMs + 500).key("Space").pause(measureMs + 1000).key("Esc");
        const auto run = run_scenario("sequencer", s.script());
        const auto lines = card_exchanges(run);
        const double start = command_time(lines, 0x2A);
        ASSERT_GT(start, space) << c.beats << "/" << c.unit;
        std::vector<double> countDown;
        for (const auto& click : clicks(run))
            if (click.ms > space && click.ms < start - 1) countDown.push_back(click.ms);
        ASSERT_EQ(countDown.size(), static_cast<std::size_t>(c.beats)) << c.beats << "/" << c.unit;
        for (std::size_t i = 1; i < countDown.size(); ++i)
            EXPECT_NEAR(countDown[i] - countDown[i - 1], c.beatMs, 1) << c.beats << "/" << c.unit;
        // the take starts one beat after the last click: its downbeat
        EXPECT_NEAR(start - countDown.back(), c.beatMs, 2) << c.beats << "/" << c.unit;
    }
}

// A note played at 1500 ms of a count-down that ends near 3300 ms: stored at the take's first
// clock, so that measure 1 is 480 clocks long and the take lines up with the other tracks.
TEST(CountDown, NotesPlayedDuringItAreStoredAtTheTakesFirstClock) {
    const std::string script = R"(at 100 key R
at 200 key Space
at 1500 midi 90 3C 40
at 1600 midi 80 3C 00
at 4000 midi 90 40 50
at 4200 midi 80 40 00
at 5000 key Space
at 9000 key 1
at 9500 key F
at 9600 key S
at 9700 key Enter
)";
    const auto run = run_scenario("sequencer", script);
    const std::vector<int> stream = stream_of(run.file("NEW.REC"), 1);
    ASSERT_GE(stream.size(), 8u);
    EXPECT_EQ(std::vector<int>(stream.begin(), stream.begin() + 8),
              (std::vector<int>{0x00, 0x90, 0x3C, 0x40, 0x00, 0x80, 0x3C, 0x00}));
    // the clocks of measure 1, up to its measure end
    int clocks = 0;
    for (std::size_t i = 0; i + 1 < stream.size(); ++i) {
        if (stream[i] == 0xF8) {
            clocks += 240;
            continue;
        }
        clocks += stream[i];
        if (stream[i + 1] == 0xF9) break;
        i += (stream[i + 1] & 0xF0) == 0xC0 || (stream[i + 1] & 0xF0) == 0xD0 ? 2 : 3;
    }
    EXPECT_EQ(clocks, 480);
    // the note played in the take lands where it was played, counted from the take's start
    const double start = command_time(card_exchanges(run), 0x2A);
    int at = 0;
    for (std::size_t i = 8; i + 1 < stream.size(); i += 4) {
        at += stream[i];
        if (stream[i + 1] == 0x90) break;
    }
    EXPECT_NEAR(at * CLOCK_MS, 4000 - start, 2 * CLOCK_MS);
}

// With the metronome for playback on, the card's metronome is on before the card starts, so
// the first beat clicks.
TEST(CountDown, APlaybacksFirstBeatIsClicked) {
    const std::string song = seqfiles::file_image(seqfiles::sample_song(600));
    Steps s;
    s.key("F").key("O").key("Enter").pause(300);
    s.key("O").key("M").key("Esc");  // Record, then Rec/Play
    const double play = s.at;
    s.key("P").pause(2000).key("Space").key("Esc");
    const auto run = run_scenario("sequencer", s.script(), {}, {{"A.REC", song}});
    const auto lines = card_exchanges(run);
    const double start = command_time(lines, 0x0A);
    ASSERT_GT(start, play);
    const double metronomeOn = command_time(lines, 0x83);
    EXPECT_GT(metronomeOn, play);
    EXPECT_LT(metronomeOn, start);
    double first = -1;
    for (const auto& click : clicks(run))
        if (click.ms >= play) {
            first = click.ms;
            break;
        }
    EXPECT_NEAR(first, start, 1);
}
