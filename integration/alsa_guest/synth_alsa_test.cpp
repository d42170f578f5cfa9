// The built-in synthesizer where there is no JACK: FluidSynth's own ALSA driver plays into the
// kernel's loopback sound card (snd-aloop), and arecord takes the sound off the card's other
// side. midimon echoes four notes that aplaymidi plays into "VANTOR"; each is heard at its pitch,
// and the notes sound as far apart as they were played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>

#include "alsa_tools.h"
#include "program_env.h"
#include "pty_program.h"
#include "smf.h"
#include "synth/synth_settings.h"
#include "synth/testing/listening.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

constexpr double RATE = 48000.0;

// arecord's raw 16-bit stereo, the two channels mixed, as sample values in -1..1.
std::vector<float> read_raw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return mixed_stereo_s16(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool loopback_card_is_there() {
    std::ifstream cards("/proc/asound/cards");
    const std::string text((std::istreambuf_iterator<char>(cards)),
                           std::istreambuf_iterator<char>());
    return text.find("Loopback") != std::string::npos;
}

}  // namespace

TEST(SynthOverAlsa, FluidSynthsAlsaDriverPlaysEachNoteAtItsPitchAndSpacing) {
    if (!loopback_card_is_there()) GTEST_SKIP() << "no loopback sound card (snd-aloop) here";
    TempFolder folder("synth-alsa");
    const std::string heardPath = folder.path() + "/heard.raw";
    // The capture side first: it fixes the card's format, and FluidSynth's side (through the
    // plug device ALSA's "default" is) is converted to it.
    ToolRun ears({"arecord", "-q", "-D", "hw:Loopback,1,0", "-f", "S16_LE", "-c", "2", "-r",
                  "48000", "-t", "raw", heardPath},
                 folder.path() + "/arecord.txt");
    ASSERT_TRUE(ears.started());
    std::this_thread::sleep_for(500ms);

    PtyProgram midimon(program_path("midimon"), {},
                       alsa_program_env({{"VANTOR_SYNTH", "on"}, {"ALSA_CARD", "Loopback"}}),
                       folder.path());
    ASSERT_TRUE(midimon.started());
    ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 30s)) << midimon.output();
    ASSERT_NE(midimon.output().find("synthesizer on"), std::string::npos) << midimon.output();
    ASSERT_NE(midimon.output().find("alsa"), std::string::npos) << midimon.output();
    midimon.type(" ");
    std::this_thread::sleep_for(1s);  // the card goes into UART mode

    // A3, E4, A4, E5: each held 250 ms, one every 700 ms.
    const int keys[] = {57, 64, 69, 76};
    constexpr double SPACING_MS = 700;
    std::vector<TimedMessage> song;
    for (int i = 0; i < 4; ++i) {
        const auto key = static_cast<std::uint8_t>(keys[i]);
        song.push_back({i * SPACING_MS, {0x90, key, 100}});
        song.push_back({i * SPACING_MS + 250, {0x80, key, 0}});
    }
    ASSERT_TRUE(write_midi_file(folder.path() + "/notes.mid", song));
    std::string played;
    ASSERT_EQ(run_tool({"aplaymidi", "-p", "VANTOR", folder.path() + "/notes.mid"}, played), 0)
        << played;
    std::this_thread::sleep_for(1s);
    midimon.type(" ");
    EXPECT_GE(midimon.wait_exit(10s), 0);
    ears.interrupt();

    const std::vector<float> heard = read_raw(heardPath);
    ASSERT_GT(heard.size(), static_cast<std::size_t>(4 * RATE)) << ears.output();
    // The first note's start: the loudest stretch at A3's pitch marks it; onset_near finds
    // where it rises.
    const double f0First = 440.0 * std::pow(2.0, (keys[0] - 69) / 12.0);
    long loudest = -1;
    double peak = 0;
    const long step = static_cast<long>(RATE / 100);
    for (long at = 0; at + step < static_cast<long>(heard.size()); at += step) {
        const double p = power_at(heard, RATE, f0First, at, at + step);
        if (p > peak) peak = p, loudest = at;
    }
    ASSERT_GT(loudest, 0) << "A3 is not heard";
    // Each note's start less the lead-in of the SoundFont's own sample for it (how long the
    // synthesizer's rendering of the note from silence takes to rise): where its Note On was.
    const std::string soundFont = vantor::choose_sound_font("");
    std::vector<long> starts;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("key " + std::to_string(keys[i]));
        const double f0 = 440.0 * std::pow(2.0, (keys[i] - 69) / 12.0);
        // Where the note should be, by the first one and the spacing; its onset near there.
        const long lead = reference_onset(soundFont, RATE, keys[i]);
        ASSERT_GE(lead, 0);
        const long expected =
            starts.empty() ? loudest - static_cast<long>(0.02 * RATE)
                           : starts[0] + lead + static_cast<long>(i * SPACING_MS * RATE / 1000);
        const long onset = onset_near(heard, RATE, f0, expected);
        ASSERT_GE(onset, 0);
        starts.push_back(onset - lead);
        // At its pitch: loud while held, against the stretch before it.
        const long w = static_cast<long>(0.05 * RATE);
        const double during = power_at(heard, RATE, f0, onset + w / 5, onset + 4 * w);
        const double before = power_at(heard, RATE, f0, onset - 3 * w, onset - w / 2);
        EXPECT_GT(during, 20 * before);
        if (i > 0) {
            const double apartMs = static_cast<double>(starts[i] - starts[i - 1]) * 1000 / RATE;
            std::printf("note %d starts %.1f ms after the one before\n", i, apartMs);
            // aplaymidi's clock, the card's and the loopback card's, with the guest's slow
            // emulated processor between them (its sound card's clock has been seen to run
            // 0.6% slow, and a loaded host moves a note by 5 ms): within 15 ms.
            EXPECT_NEAR(apartMs, SPACING_MS, 15.0);
        }
    }
}
