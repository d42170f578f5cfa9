// The synthesizer with its events in time: whole messages queued with the time they are due
// (by one producer thread), and rendered in blocks by one consumer thread, each message played
// at the sample its time falls on. The same player serves an audio callback (JACK's period,
// FluidSynth's audio driver) in host time and a file in machine time.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "midi/spsc_ring.h"
#include "pc/time.h"
#include "synth/synth_engine.h"

namespace vantor {

class SynthPlayer {
public:
    // What the producer may have in flight: the machine runs a few milliseconds ahead and a
    // live output plays a period or two later; 64 KiB is seconds of a full MIDI wire.
    static constexpr std::size_t QUEUE_BYTES = 64 * 1024;

    explicit SynthPlayer(std::unique_ptr<SynthEngine> engine) : engine_(std::move(engine)) {}

    // Producer thread: a whole message due at `due` (the block clock's time). False when the
    // queue is full (the message is dropped and counted).
    bool queue(const std::uint8_t* message, std::size_t size, Nanos due);

    // Consumer thread: the block from `start` to `end` (the same clock), `frames` samples of
    // each channel. Messages due before the block's end are played at their sample (a late one
    // at the block's first); later ones wait. A muted player plays no new notes and renders
    // silence (its voices are stopped when it becomes muted), but follows every other message,
    // so that programs and controllers are right when it sounds again.
    void render(float* left, float* right, std::uint32_t frames, Nanos start, Nanos end,
                bool muted = false);

    [[nodiscard]] std::size_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    [[nodiscard]] int sample_rate() const { return engine_->sample_rate(); }

private:
    void play_front(std::uint32_t size, bool muted);

    std::unique_ptr<SynthEngine> engine_;
    SpscRecordRing queue_{QUEUE_BYTES};
    std::atomic<std::size_t> dropped_{0};
    Nanos lastDue_ = 0;  // producer: the ring is in time order
    static constexpr std::int64_t MUTED_TAIL_SECONDS = 3;
    bool wasMuted_ = false;
    std::int64_t mutedFrames_ = 0;
};

}  // namespace vantor
