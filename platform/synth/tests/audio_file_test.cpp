// The audio file of a run that ends while notes still sound (a signal, a closed terminal, the
// end of a script): what the messages left on is let go where the run ended, so that the file's
// tail dies away instead of holding the notes to its last sample and stopping dead there.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "machine/midi_wire.h"
#include "synth/audio_file.h"
#include "synth/synth_settings.h"
#include "synth/testing/listening.h"

namespace vantor {
namespace {

constexpr double RATE = AudioFile::SAMPLE_RATE;

double rms(const std::vector<float>& x, double fromMs, double toMs) {
    const auto from = static_cast<std::size_t>(fromMs * RATE / 1000);
    const auto to = std::min(x.size(), static_cast<std::size_t>(toMs * RATE / 1000));
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += x[i] * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

struct Ending {
    const char* what;
    std::vector<std::vector<std::uint8_t>> messages;
};

TEST(AudioFile, NotesStillSoundingWhenTheRunEndsDieAwayInTheTail) {
    const Ending endings[] = {
        // The organ holds its tone as long as the key is down.
        {"a held organ note", {{0xC0, 19}, {0x90, 60, 100}}},
        {"a note held by the pedal", {{0xC0, 19}, {0xB0, 64, 127}, {0x90, 64, 100}, {0x80, 64, 0}}},
        {"notes on two channels, one in running status",
         {{0xC3, 19}, {0x93, 67, 100}, {72, 100}, {0xC5, 52}, {0x95, 60, 90}}},
    };
    const auto path = std::filesystem::temp_directory_path() / "vantor-audio-file-ending.wav";
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        Scheduler scheduler;
        std::string error;
        auto file = AudioFile::open(scheduler, path.string(), choose_sound_font(""),
                                    MetronomeNotes{}, error);
        ASSERT_TRUE(file) << error;
        Nanos wire = 100 * NS_PER_MS;
        for (const auto& message : ending.messages)
            for (const std::uint8_t byte : message) {
                file->feed().midi_byte(byte, wire);
                wire += MIDI_BYTE_TIME;
            }
        constexpr Nanos END = 1000 * NS_PER_MS;
        scheduler.run_due(END);
        file->shutdown();

        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        ASSERT_GT(bytes.size(), 44u);
        const std::vector<float> audio = testing::mixed_stereo_s16(bytes, 44);
        const double endMs = static_cast<double>(END + AudioFile::TAIL) / NS_PER_MS;
        EXPECT_GE(static_cast<double>(audio.size()), (endMs - 10) * RATE / 1000);
        const double sounding = rms(audio, 700, 1000);
        ASSERT_GT(sounding, 0.003);  // the notes were on when the run ended
        EXPECT_LT(rms(audio, endMs - 200, endMs), 0.01 * sounding);
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace vantor
