/*
 * Measures when a note starts in rendered audio. onset_near slides a short window over mono
 * samples and compares power_at values; reference_onset runs the same search on a note rendered
 * here, so both results carry the same detection delay and can be compared.
 */
#include "synth/testing/listening.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "synth/synth_engine.h"

namespace vantor::testing {

std::vector<float> mixed_stereo_s16(const std::string& bytes, std::size_t from) {
    std::vector<float> mono;
    const auto sample = [&](std::size_t i) {
        // The casts to unsigned keep a low byte of 0x80 or more from sign-extending over the high
        // byte.
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                         static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    };
    // An incomplete last frame is dropped. Dividing the sum by 65536 averages and scales at once:
    // 16384 on both channels gives 0.5.
    for (std::size_t at = from; at + 4 <= bytes.size(); at += 4)
        mono.push_back(static_cast<float>((sample(at) + sample(at + 2)) / 65536.0));
    return mono;
}

double power_at(const std::vector<float>& x, double rate, double hz, long from, long to) {
    from = std::max(from, 0L);
    to = std::min(to, static_cast<long>(x.size()));
    if (to <= from) return 0;
    const double c = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    for (long i = from; i < to; ++i) {
        const double s = x[static_cast<std::size_t>(i)] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double n = static_cast<double>(to - from);
    // Dividing by n squared makes the result independent of the window's length: a sine of
    // amplitude 1 at hz gives about 0.25.
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

long onset_near(const std::vector<float>& x, double rate, double hz, long near) {
    const auto ms = [rate](double m) { return static_cast<long>(m * rate / 1000); };
    // What was already there at that frequency (another note's tail) is taken off first. Every
    // window is 10 ms long, so that a neighbouring note leaks into each alike.
    const double before = power_at(x, rate, hz, near - ms(20), near - ms(10));
    const double early = power_at(x, rate, hz, near + ms(15), near + ms(25));
    const double threshold = before + 0.1 * (early - before);
    // At 44.1 kHz the step is 11 samples; the floor of 1 keeps the loop moving at very low rates.
    for (long t = near - ms(10); t < near + ms(30); t += std::max(1L, ms(0.25)))
        if (power_at(x, rate, hz, t, t + ms(10)) > threshold) return t + ms(10);
    return -1;
}

long reference_onset(const std::string& soundFont, double rate, int key) {
    std::string error;
    auto engine = SynthEngine::open(soundFont, static_cast<int>(rate), error);
    if (!engine) return -1;
    // The silence gives onset_near its level from before the note.
    const long before = static_cast<long>(rate / 10);  // 100 ms of silence first
    std::vector<float> left(static_cast<std::size_t>(before + rate / 2)), right(left.size());
    engine->render(left.data(), right.data(), static_cast<int>(before));
    const std::uint8_t on[3] = {0x90, static_cast<std::uint8_t>(key), 100};
    engine->play(on, 3);
    engine->render(left.data() + before, right.data() + before,
                   static_cast<int>(left.size()) - static_cast<int>(before));
    // The sum is not halved, which is harmless as the onset threshold is relative.
    for (std::size_t i = 0; i < left.size(); ++i) left[i] += right[i];
    const long onset = onset_near(left, rate, 440.0 * std::pow(2.0, (key - 69) / 12.0), before);
    return onset < 0 ? -1 : onset - before;
}

}  // namespace vantor::testing
