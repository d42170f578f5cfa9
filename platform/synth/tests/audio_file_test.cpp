// The audio file as a run leaves it. A run that ends while notes still sound (a signal, a closed
// terminal, the end of a script): what the messages left on is let go where the run ended, so
// that the file's tail dies away instead of holding the notes to its last sample and stopping
// dead there. A disk that takes no more: told at once, and the file is whole up to there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "machine/machine.h"
#include "machine/midi_wire.h"
#include "synth/audio_file.h"
#include "synth/synth_settings.h"
#include "synth/synth_sound.h"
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

// The file stops growing when the disk takes no more (here a file-size limit, as `ulimit -f`
// sets): that is told once, as it happens, with how much the file holds, and what it holds is a
// whole file; the run's end does not pass it off as the whole run.
TEST(AudioFile, AWriteThatFailsIsToldOnceAndTheFileStaysWhole) {
    const auto path = std::filesystem::temp_directory_path() / "vantor-audio-file-limit.wav";
    std::filesystem::remove(path);
    MachineConfig config;
    Machine machine(config, ClockKind::virtual_);
    const MidiJackEnds jacks{nullptr, [](MidiByteSink*) {}, [](MetronomeSink*) {}};
    SynthSettings synth;
    synth.mode = SynthMode::off;
    synth.audioFile = path.string();
    std::string notice;
    const SoundParts sound =
        open_synth_sound(machine, jacks, synth, nullptr, nullptr, HostMidiSettings{}, notice);
    ASSERT_NE(notice.find("; audio to " + path.string()), std::string::npos) << notice;

    constexpr rlim_t LIMIT = 100 * 1024;  // about 0.58 s of 44.1 kHz 16-bit stereo
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = LIMIT;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    machine.scheduler().run_due(1000 * NS_PER_MS);
    const std::vector<std::string> during = machine.notices().events();
    machine.scheduler().run_due(2000 * NS_PER_MS);
    sound.part->shutdown();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(bytes.size(), 44u);
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                          static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                          static_cast<unsigned char>(bytes[at + 3]) << 24);
    };
    // Every whole block that went in, and nothing past it.
    const std::uint32_t data = u32(40);
    EXPECT_GT(data, LIMIT - 44 - 4 * 441);
    EXPECT_EQ(44 + data, bytes.size());
    EXPECT_EQ(u32(4), 36 + data);
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.1f", data / 4 / RATE);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0], "writing the audio file " + path.string() + " failed after " + seconds +
                             " s: " + std::strerror(EFBIG));
    EXPECT_EQ(machine.notices().events(), during);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace vantor
