#include "synth/synth_player.h"

#include <algorithm>
#include <cstring>

#include "midi/midi_framer.h"

namespace vantor {

bool SynthPlayer::queue(const std::uint8_t* message, std::size_t size, Nanos due) {
    // The consumer takes messages in ring order; one due a moment before the one ahead of it
    // (a clock byte completed inside another message) goes with that one.
    lastDue_ = std::max(lastDue_, due);
    if (size == 0 || size > MidiFramer::SYSEX_MAX ||
        !queue_.push(lastDue_, message, static_cast<std::uint32_t>(size))) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void SynthPlayer::play_front(std::uint32_t size, bool muted) {
    std::uint8_t message[MidiFramer::SYSEX_MAX];
    queue_.pop_into(message);
    const bool noteOn = size == 3 && (message[0] & 0xF0) == 0x90 && message[2] != 0;
    if (muted && noteOn) return;
    engine_->play(message, size);
}

void SynthPlayer::render(float* left, float* right, std::uint32_t frames, Nanos start, Nanos end,
                         bool muted) {
    if (muted && !wasMuted_) {
        engine_->silence();
        mutedFrames_ = 0;
    }
    wasMuted_ = muted;
    // Muted, the synthesizer still runs until the reverb of what it stopped has died away, so
    // that no old tail comes back when it sounds again; after that it only follows messages.
    const bool rendering = !muted || mutedFrames_ < MUTED_TAIL_SECONDS * engine_->sample_rate();
    const Nanos span = std::max<Nanos>(end - start, 1);
    std::uint32_t done = 0;
    while (const auto header = queue_.front()) {
        if (header->due >= end) break;
        std::uint32_t at = 0;
        if (header->due > start)
            at = static_cast<std::uint32_t>((header->due - start) * frames / span);
        at = std::clamp(at, done, frames);
        if (rendering && at > done)
            engine_->render(left + done, right + done, static_cast<int>(at - done));
        done = at;
        play_front(header->size, muted);
    }
    if (rendering && done < frames)
        engine_->render(left + done, right + done, static_cast<int>(frames - done));
    if (muted) {
        std::fill(left, left + frames, 0.0F);
        std::fill(right, right + frames, 0.0F);
        mutedFrames_ += frames;
    }
}

}  // namespace vantor
