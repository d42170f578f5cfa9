// What the synthesizer plays, rendered into a WAV file in machine time: a timer renders each
// block a little behind the machine's clock (so that every message due in it has arrived), and
// the end of the run adds the sound's tail. In virtual time the file is the same on every run;
// in real time it is written as the song plays.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "machine/machine_part.h"
#include "machine/notices.h"
#include "machine/scheduler.h"
#include "synth/synth_feed.h"
#include "synth/synth_player.h"
#include "synth/wav_writer.h"

namespace vantor {

class AudioFile final : public MachinePart {
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr Nanos BLOCK = 10 * NS_PER_MS;
    // Messages reach the player at most this much after their time (the card stamps MIDI OUT
    // bytes with their wire times, a little ahead of the clock at most).
    static constexpr Nanos LAG = 10 * NS_PER_MS;
    // Rendered after the last block, so that releases and reverb end inside the file.
    static constexpr Nanos TAIL = 1500 * NS_PER_MS;

    // Null with a one-line `error` when the SoundFont does not load or the file cannot be made.
    static std::unique_ptr<AudioFile> open(Scheduler& scheduler, const std::string& path,
                                           const std::string& soundFont, MetronomeNotes notes,
                                           std::string& error);

    [[nodiscard]] SynthFeed& feed() { return *feed_; }
    // Where a write that fails (a full disk, a size limit) is told, once, as it happens: the
    // file then holds what was written before it, and the run goes on without it.
    void tell_failure_to(Notices& notices) { notices_ = &notices; }
    [[nodiscard]] const std::string& failure() const { return wav_.failure(); }
    void shutdown() override;

private:
    AudioFile(Scheduler& scheduler, std::unique_ptr<SynthEngine> engine, MetronomeNotes notes);
    void render_to(Nanos until);

    Scheduler& scheduler_;
    SynthPlayer player_;
    std::unique_ptr<SynthFeed> feed_;
    WavWriter wav_;
    Timer block_;
    std::int64_t framesDone_ = 0;
    Notices* notices_ = nullptr;
    std::vector<float> left_, right_;
};

}  // namespace vantor
