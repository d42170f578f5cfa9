/*
 * Renders the synthesizer's sound to disk in step with the scheduler. The feed queues timed
 * messages in the player, and a repeating timer pulls the samples up to a point behind the clock
 * and appends them to the WAV file. One running frame count, starting at machine time zero, ties
 * both sides together. Shutdown stops the timer, releases what still sounds and renders the tail
 * before closing the file.
 */
#include "synth/audio_file.h"

namespace vantor {

namespace {
Nanos frame_time(std::int64_t frame) { return frame * NS_PER_S / AudioFile::SAMPLE_RATE; }
}  // namespace

std::unique_ptr<AudioFile> AudioFile::open(Scheduler& scheduler, const std::string& path,
                                           const std::string& soundFont, MetronomeNotes notes,
                                           std::string& error) {
    auto engine = SynthEngine::open(soundFont, SAMPLE_RATE, error);
    // The engine comes first, so a SoundFont that does not load leaves no WAV file behind.
    if (!engine) return nullptr;
    std::unique_ptr<AudioFile> file(new AudioFile(scheduler, std::move(engine), notes));
    if (!file->wav_.open(path, SAMPLE_RATE, error)) return nullptr;
    file->block_.arm(scheduler.now() + BLOCK);
    return file;
}

AudioFile::AudioFile(Scheduler& scheduler, std::unique_ptr<SynthEngine> engine,
                     MetronomeNotes notes)
    : scheduler_(scheduler), player_(std::move(engine)), block_(scheduler, [this](Nanos due) {
          render_to(due - LAG);
          block_.arm(due + BLOCK);
      }) {
    feed_ = std::make_unique<SynthFeed>(
        scheduler, player_, [](Nanos machine) { return machine; }, notes);
}

void AudioFile::render_to(Nanos until) {
    const std::int64_t target = until * SAMPLE_RATE / NS_PER_S;
    while (framesDone_ < target) {
        // Pieces of at most 4096 frames keep the buffers small: a 10 ms block is 441 frames and
        // goes in one piece, while the tail's 66150 take several.
        const auto frames =
            static_cast<std::uint32_t>(std::min<std::int64_t>(target - framesDone_, 4096));
        left_.resize(frames);
        right_.resize(frames);
        player_.render(left_.data(), right_.data(), frames, frame_time(framesDone_),
                       frame_time(framesDone_ + frames));
        wav_.write(left_.data(), right_.data(), frames);
        framesDone_ += frames;
    }
    if (notices_ && !wav_.failure().empty()) notices_->add(wav_.failure());
}

void AudioFile::shutdown() {
    if (!wav_.is_open()) return;
    block_.cancel();
    // The releases must be queued before the tail is rendered, or held notes would sound on to the
    // end of the file.
    feed_->release_sounding(scheduler_.now());
    render_to(scheduler_.now() + TAIL);
    wav_.close();
    if (notices_ && !wav_.failure().empty()) notices_->add(wav_.failure());
}

}  // namespace vantor
