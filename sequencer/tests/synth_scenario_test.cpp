// The built-in synthesizer heard as a user hears it: the sequencer records two takes and plays
// them back on a scripted machine with the synthesizer rendering into audio.wav. Every note of
// MIDI OUT must sound at its pitch from its time and stop after its Note Off, the count-down's
// clicks must sound on their beats, and the file must be the same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "scenario/testing/scenario_run.h"
#include "scenario/testing/trace_reader.h"
#include "synth/synth_settings.h"
#include "synth/testing/listening.h"

namespace vantor::testing {
namespace {

// Two takes, the second on the percussion channel and transposed, then both played; the
// metronome clicks through the count-downs.
const char* const TWO_TRACKS = R"(synth
at 100 key R
at 200 key Space
at 4000 midi 90 3C 40
at 4500 midi 80 3C 00
at 5000 key Space
at 9100 key 1
at 9300 key R
at 9400 key Space
at 13600 midi 90 40 50
at 13700 midi 40 00
at 14000 key Space
at 20000 key 2
at 21000 key P
at 30000 stop
)";

constexpr double RATE = 44100.0;
// How long the General MIDI piano of the SoundFonts we load takes to fall 30 dB after its
// Note Off (its release, measured: about 10 dB every 100 ms).
constexpr double RELEASE_MS = 350;

// The file's two channels mixed, as sample values in -1..1 (after its 44-byte header).
std::vector<float> read_wav(const std::string& bytes) {
    return bytes.size() < 44 ? std::vector<float>{} : vantor::testing::mixed_stereo_s16(bytes, 44);
}

long at_ms(double ms) { return static_cast<long>(ms * RATE / 1000); }

// Power at `hz` over [fromMs, toMs).
double power_at(const std::vector<float>& x, double hz, double fromMs, double toMs) {
    return vantor::testing::power_at(x, RATE, hz, at_ms(fromMs), at_ms(toMs));
}

double rms(const std::vector<float>& x, double fromMs, double toMs) {
    const auto from = static_cast<std::size_t>(std::max(0.0, fromMs * RATE / 1000));
    const auto to = std::min(x.size(), static_cast<std::size_t>(toMs * RATE / 1000));
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += x[i] * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

struct Note {
    int channel, key;
    double onMs, offMs;
};

// The notes of MIDI OUT, with running status, each with the time its Note On completed
// (when a sound module hears it) and the time of its Note Off.
std::vector<Note> notes_of(const std::vector<MidiByte>& bytes) {
    std::vector<Note> notes;
    int status = 0;
    std::vector<int> data;
    for (const MidiByte& b : bytes) {
        if (b.value >= 0xF8) continue;
        if (b.value >= 0x80) {
            status = b.value;
            data.clear();
            continue;
        }
        data.push_back(b.value);
        const int type = status & 0xF0;
        if ((type != 0x80 && type != 0x90) || data.size() < 2) {
            if (data.size() >= 2) data.clear();
            continue;
        }
        const int channel = status & 0x0F, key = data[0], velocity = data[1];
        data.clear();
        const double heard = b.ms + MIDI_BYTE_MS;
        if (type == 0x90 && velocity > 0) {
            notes.push_back({channel, key, heard, -1});
        } else {
            for (Note& n : notes)
                if (n.channel == channel && n.key == key && n.offMs < 0) n.offMs = heard;
        }
    }
    return notes;
}

double fundamental(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

TEST(SynthScenario, EveryNoteSoundsAtItsPitchAndTimeAndTheClicksOnTheirBeats) {
    const ScenarioResult run = run_scenario("sequencer", TWO_TRACKS);
    ASSERT_EQ(run.exitStatus, 3) << run.err;
    const std::vector<float> audio = read_wav(run.trace("audio.wav"));
    const std::string soundFont = choose_sound_font("");
    ASSERT_GT(audio.size(), static_cast<std::size_t>(30 * RATE)) << run.err;

    const std::vector<Note> notes = notes_of(midi_bytes(midi_out(run)));
    int pitched = 0, timed = 0;
    for (const Note& n : notes) {
        if (n.channel == 9) continue;  // percussion has no fundamental to look for
        ++pitched;
        SCOPED_TRACE("key " + std::to_string(n.key) + " at " + std::to_string(n.onMs) + " ms");
        ASSERT_GT(n.offMs, n.onMs);
        const double f0 = fundamental(n.key);

        // Its fundamental, within a semitone, stands out of the spectrum while it sounds.
        const double sustainFrom = n.onMs + 30, sustainTo = std::min(n.offMs, n.onMs + 230);
        double peakHz = 0, peak = 0;
        for (double hz = f0 / std::pow(2.0, 2 / 12.0); hz <= f0 * std::pow(2.0, 2 / 12.0);
             hz += 1) {
            const double p = power_at(audio, hz, sustainFrom, sustainTo);
            if (p > peak) peak = p, peakHz = hz;
        }
        EXPECT_LE(std::abs(12 * std::log2(peakHz / f0)), 1.0) << peakHz;
        EXPECT_GT(peak, 30 * power_at(audio, f0 * std::pow(2.0, 6 / 12.0), sustainFrom, sustainTo));

        // It starts with its Note On. Where no other note sounds (another's tail leaks into the
        // short windows this needs), it starts where the synthesizer's own rendering of the note
        // from silence is found to start (a SoundFont's sample may begin with a little silence of
        // its own), within 5 ms, and nothing of it was there before.
        const bool alone = std::none_of(notes.begin(), notes.end(), [&](const Note& other) {
            return &other != &n && other.onMs < n.onMs && other.offMs + RELEASE_MS > n.onMs - 30;
        });
        if (alone) {
            ++timed;
            const long reference = reference_onset(soundFont, RATE, n.key);
            ASSERT_GE(reference, 0);
            const double late =
                (onset_near(audio, RATE, f0, at_ms(n.onMs)) - at_ms(n.onMs) - reference) * 1000 /
                RATE;
            EXPECT_GE(late, -1.0);
            EXPECT_LE(late, 5.0);
            const double early = power_at(audio, f0, n.onMs + 10, n.onMs + 30);
            EXPECT_LT(power_at(audio, f0, n.onMs - 30, n.onMs - 5), 0.01 * early);
        }

        // It stops with its Note Off: within 50 ms it has started to fall (a held piano note
        // would not have lost 4 dB), and after the piano's release it is 30 dB down.
        const double before = power_at(audio, f0, n.offMs - 30, n.offMs);
        EXPECT_LT(power_at(audio, f0, n.offMs + 50, n.offMs + 80), 0.4 * before);
        EXPECT_LT(power_at(audio, f0, n.offMs + 50 + RELEASE_MS, n.offMs + 80 + RELEASE_MS),
                  0.001 * before);
    }
    EXPECT_GE(pitched, 4);
    EXPECT_GE(timed, 3);

    // The count-down's clicks (before the first take's first note) sound on their beats.
    int heard = 0;
    for (const Click& c : clicks(run)) {
        if (c.ms > 3500) break;
        SCOPED_TRACE("click at " + std::to_string(c.ms) + " ms");
        EXPECT_LT(rms(audio, c.ms - 40, c.ms - 1), 0.001);
        EXPECT_GT(rms(audio, c.ms, c.ms + 5), 0.01);
        ++heard;
    }
    EXPECT_EQ(heard, 5);
}

TEST(SynthScenario, TheSameScriptGivesTheSameFile) {
    const ScenarioResult first = run_scenario("sequencer", TWO_TRACKS);
    const ScenarioResult second = run_scenario("sequencer", TWO_TRACKS);
    const std::string a = first.trace("audio.wav"), b = second.trace("audio.wav");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace vantor::testing
