// The player with the real synthesizer: each message sounds from the sample its time falls on,
// a late one at the start of the block, and a muted player plays no new notes but keeps every
// other message, and is silent at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "synth/synth_player.h"
#include "synth/synth_settings.h"

namespace vantor {
namespace {

constexpr int RATE = 44100;
Nanos frame_time(std::int64_t frame) { return frame * NS_PER_S / RATE; }

struct Rendered {
    std::vector<float> left, right;
};

// Renders `ms` milliseconds in blocks of `block` frames.
Rendered render(SynthPlayer& player, int ms, std::uint32_t block, std::int64_t& done,
                bool muted = false) {
    Rendered out;
    const std::int64_t total = static_cast<std::int64_t>(ms) * RATE / 1000;
    for (std::int64_t n = 0; n < total; n += block) {
        std::vector<float> l(block), r(block);
        player.render(l.data(), r.data(), block, frame_time(done), frame_time(done + block), muted);
        done += block;
        out.left.insert(out.left.end(), l.begin(), l.end());
        out.right.insert(out.right.end(), r.begin(), r.end());
    }
    return out;
}

std::int64_t first_sound(const Rendered& r, std::int64_t from = 0) {
    for (std::size_t i = static_cast<std::size_t>(from); i < r.left.size(); ++i)
        if (std::abs(r.left[i]) > 1e-4F || std::abs(r.right[i]) > 1e-4F)
            return static_cast<std::int64_t>(i);
    return -1;
}

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto engine = SynthEngine::open(choose_sound_font(""), RATE, error);
        ASSERT_TRUE(engine) << error;
        player = std::make_unique<SynthPlayer>(std::move(engine));
    }
    void note(std::uint8_t status, std::uint8_t key, std::uint8_t velocity, Nanos at) {
        const std::uint8_t m[3] = {status, key, velocity};
        player->queue(m, 3, at);
    }
    std::unique_ptr<SynthPlayer> player;
    std::int64_t done = 0;
};

TEST_F(Player, ANoteSoundsFromTheSampleItsTimeFallsOnWhateverTheBlocks) {
    for (const std::uint32_t block : {64u, 256u, 1000u}) {
        SetUp();
        done = 0;
        note(0x90, 60, 100, 100 * NS_PER_MS + 250 * NS_PER_US);
        const Rendered r = render(*player, 300, block, done);
        const std::int64_t expected = (100 * NS_PER_MS + 250 * NS_PER_US) * RATE / NS_PER_S;
        const std::int64_t onset = first_sound(r);
        ASSERT_GE(onset, 0) << block;
        EXPECT_GE(onset, expected) << block;
        // FluidSynth starts a voice at the next of its 64-sample blocks, and the attack takes a
        // moment to reach the threshold: within 3 ms, on every block size alike.
        EXPECT_LE(onset, expected + 3 * RATE / 1000) << block;
    }
}

TEST_F(Player, ALateMessagePlaysAtTheStartOfTheBlockAndLaterOnesWait) {
    render(*player, 100, 256, done);
    note(0x90, 64, 100, 10 * NS_PER_MS);  // long past
    note(0x80, 64, 0, 150 * NS_PER_MS);
    const std::int64_t before = done;
    const Rendered r = render(*player, 20, 256, done);
    EXPECT_LE(first_sound(r), 3 * RATE / 1000);
    EXPECT_GT(done, before);
}

TEST_F(Player, MutedItIsSilentAtOnceAndPlaysNoNewNotesButFollowsTheRest) {
    note(0x90, 60, 100, 0);
    render(*player, 50, 256, done);
    // Muted: silent from the first block, a note that starts while muted is not heard later.
    note(0x90, 67, 100, frame_time(done) + 5 * NS_PER_MS);
    const std::uint8_t organ[2] = {0xC0, 19};
    player->queue(organ, 2, frame_time(done) + 6 * NS_PER_MS);
    const Rendered muted = render(*player, 3500, 256, done, true);
    EXPECT_EQ(first_sound(muted), -1);
    const Rendered after = render(*player, 200, 256, done);
    EXPECT_EQ(first_sound(after), -1);  // neither the old note nor the one met while muted
    // The program change was kept: a new note now sounds, and it is the organ's sustained tone
    // (a piano's would have decayed by a tenth in this time).
    note(0x90, 60, 100, frame_time(done));
    const Rendered organNote = render(*player, 1500, 256, done);
    ASSERT_GE(first_sound(organNote), 0);
    ASSERT_LE(first_sound(organNote), 3 * RATE / 1000);
    auto peak = [&](std::size_t from, std::size_t to) {
        float p = 0;
        for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(organNote.left[i]));
        return p;
    };
    EXPECT_GT(peak(RATE * 12 / 10, RATE * 14 / 10), 0.5F * peak(RATE / 10, RATE * 3 / 10));
}

TEST(SynthEngine, AMissingOrBrokenSoundFontIsOneLine) {
    std::string error;
    EXPECT_FALSE(SynthEngine::open("/nonexistent/x.sf2", RATE, error));
    EXPECT_EQ(error, "no SoundFont at /nonexistent/x.sf2");
    const auto broken = std::filesystem::temp_directory_path() / "vantor-broken.sf2";
    { std::ofstream(broken) << "not a SoundFont"; }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SynthEngine::open(broken.string(), RATE, error));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // the one line is ours to say
    EXPECT_EQ(error, "the SoundFont " + broken.string() + " does not load");
    std::filesystem::remove(broken);
}

}  // namespace
}  // namespace vantor
