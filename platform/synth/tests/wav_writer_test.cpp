// The WAV file: a header any reader takes, lengths right after every block, samples clipped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "synth/wav_writer.h"

namespace vantor {
namespace {

std::vector<std::uint8_t> read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::int16_t s16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

TEST(WavWriter, HeaderLengthsFollowEveryBlockAndSamplesAreClipped) {
    const auto path = std::filesystem::temp_directory_path() / "vantor-wav-test.wav";
    WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.open(path.string(), 44100, error)) << error;
    const float left[3] = {0.0F, 1.5F, -0.5F};
    const float right[3] = {-2.0F, 0.25F, 1.0F};
    wav.write(left, right, 3);
    // Readable before it is closed: a run cut short still leaves a whole file.
    auto bytes = read_all(path);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(bytes, 4), 36u + 12u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(bytes, 24), 44100u);
    EXPECT_EQ(u32(bytes, 28), 44100u * 4);
    EXPECT_EQ(u32(bytes, 40), 12u);
    EXPECT_EQ(s16(bytes, 44), 0);
    EXPECT_EQ(s16(bytes, 46), -32767);  // -2.0 clipped
    EXPECT_EQ(s16(bytes, 48), 32767);   // 1.5 clipped
    EXPECT_EQ(s16(bytes, 50), 8192);
    wav.write(left, right, 3);
    wav.close();
    bytes = read_all(path);
    EXPECT_EQ(u32(bytes, 40), 24u);
    EXPECT_EQ(bytes.size(), 44u + 24u);
    std::filesystem::remove(path);

    WavWriter nowhere;
    EXPECT_FALSE(nowhere.open("/nonexistent-folder/x.wav", 44100, error));
    EXPECT_NE(error.find("/nonexistent-folder/x.wav"), std::string::npos);
    // A file that opens but takes nothing (a full disk) is refused there, not taken in silence.
    WavWriter full;
    EXPECT_FALSE(full.open("/dev/full", 44100, error));
    EXPECT_EQ(error,
              "cannot write the audio file /dev/full: " + std::string(std::strerror(ENOSPC)));
    EXPECT_FALSE(full.is_open());
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string pipePath = "/proc/self/fd/" + std::to_string(ends[1]);
    WavWriter piped;
    EXPECT_FALSE(piped.open(pipePath, 44100, error));
    EXPECT_EQ(error, "cannot write the audio file " + pipePath +
                         ": it is a pipe, and a WAV file's lengths are written at its start as "
                         "it grows");
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(WavWriter, AFileAnotherProgramIsWritingIsLeftAlone) {
    // A program started from another's DOS shell inherits its audio file setting: the second
    // open is refused and the first file keeps what it had.
    const auto path = std::filesystem::temp_directory_path() / "vantor-wav-shared.wav";
    std::string error;
    WavWriter first;
    ASSERT_TRUE(first.open(path.string(), 44100, error)) << error;
    const float samples[4] = {0.5F, 0.5F, 0.5F, 0.5F};
    first.write(samples, samples, 4);
    const pid_t child = ::fork();
    if (child == 0) {
        // Another program: a process of its own, as a DOS shell's child is.
        WavWriter second;
        std::string why;
        const bool opened = second.open(path.string(), 44100, why);
        ::_exit(!opened && why == "cannot write the audio file " + path.string() +
                                      ": another program is writing it"
                    ? 0
                    : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second open was taken";
    EXPECT_EQ(read_all(path).size(), 44u + 16u) << "the file was cut";
    first.close();
    // Once it is closed the file is anyone's again.
    WavWriter later;
    EXPECT_TRUE(later.open(path.string(), 44100, error)) << error;
    later.close();
    EXPECT_EQ(read_all(path).size(), 44u);
    std::filesystem::remove(path);
}

// Each sample to its nearest 16-bit step, halves away from zero (the float products below are
// exactly 2.5 and 8191.5 steps); a NaN is silence.
TEST(WavWriter, SamplesRoundToTheNearestStepHalvesAwayFromZero) {
    const auto path = std::filesystem::temp_directory_path() / "vantor-wav-round-test.wav";
    const struct {
        float sample;
        std::int16_t pcm;
    } cases[] = {
        {0x1.40028p-14F, 3},  {-0x1.40028p-14F, -3},
        {0x1.fffcp-3F, 8192}, {-0x1.fffcp-3F, -8192},
        {-0.25F, -8192},      {0.0001F, 3},
        {-0.0001F, -3},       {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    constexpr std::size_t COUNT = std::size(cases);
    float left[COUNT];
    float right[COUNT];
    for (std::size_t i = 0; i < COUNT; ++i) left[i] = right[i] = cases[i].sample;
    WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.open(path.string(), 44100, error)) << error;
    wav.write(left, right, COUNT);
    wav.close();
    const auto bytes = read_all(path);
    ASSERT_EQ(bytes.size(), 44u + 4 * COUNT);
    for (std::size_t i = 0; i < COUNT; ++i) {
        EXPECT_EQ(s16(bytes, 44 + 4 * i), cases[i].pcm) << "sample " << cases[i].sample;
        EXPECT_EQ(s16(bytes, 46 + 4 * i), cases[i].pcm) << "sample " << cases[i].sample;
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace vantor
