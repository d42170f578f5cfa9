// Listening to rendered audio in tests: the power at one frequency over a stretch (the Goertzel
// recurrence), where a note starts, and where the synthesizer's own rendering of the same note
// starts, so that a test compares a note's start with its MIDI time whatever silence the
// SoundFont's sample begins with.
#pragma once
#include <string>
#include <vector>

namespace vantor::testing {

// 16-bit little-endian stereo samples from byte `from` of `bytes` on (a WAV file's data, or a
// raw recording), the two channels mixed, as sample values in -1..1.
std::vector<float> mixed_stereo_s16(const std::string& bytes, std::size_t from = 0);

// Mean power at `hz` over samples [from, to) of `x` (rate `rate`).
double power_at(const std::vector<float>& x, double rate, double hz, long from, long to);

// Where a note of fundamental `hz` that sounds from about `near` starts: the end of the first
// 10 ms window from 10 ms before `near` whose power has risen a tenth of the way from the level
// 10-20 ms before `near` to the level 15-25 ms after it; -1 when none does. In samples.
long onset_near(const std::vector<float>& x, double rate, double hz, long near);

// How long after its Note On the synthesizer's own note (piano, velocity 100, from silence) is
// found to start by onset_near, in samples at `rate`, with `soundFont`; -1 when it cannot render.
long reference_onset(const std::string& soundFont, double rate, int key);

}  // namespace vantor::testing
