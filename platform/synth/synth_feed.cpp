/*
 * Turns the card's MIDI bytes and the metronome's clicks into whole messages queued in the player,
 * each with its time converted to the player's clock. Bytes pass through a framer that calls back
 * when a message is complete; clicks skip it and get their note-offs from a timer working down a
 * list. At the end of a run, releasing ends both kinds of notes.
 */
#include "synth/synth_feed.h"

namespace vantor {

SynthFeed::SynthFeed(Scheduler& scheduler, SynthPlayer& player,
                     std::function<Nanos(Nanos)> toPlayerTime, MetronomeNotes notes)
    : player_(player), toPlayerTime_(std::move(toPlayerTime)), notes_(notes),
      framer_([this](const std::uint8_t* bytes, std::size_t size, Nanos) {
          // The framer calls back from inside the feed of the message's last byte.
          sounding_.saw(bytes, size);
          // A message counts from the end of its last byte: three bytes starting at t, back to
          // back, give t plus three byte times.
          player_.queue(bytes, size, toPlayerTime_(lastByteStart_ + MIDI_BYTE_TIME));
      }),
      clickOff_(scheduler, [this](Nanos due) {
          // The list is in time order as long as clicks come in order, since each adds the same
          // length, so only the front needs looking at.
          while (!clickOffs_.empty() && clickOffs_.front().first <= due) {
              const std::uint8_t off[3] = {
                  static_cast<std::uint8_t>(0x80 | (notes_.channel & 0x0F)),
                  clickOffs_.front().second, 0};
              player_.queue(off, sizeof off, toPlayerTime_(clickOffs_.front().first));
              clickOffs_.pop_front();
          }
          if (!clickOffs_.empty()) clickOff_.arm(clickOffs_.front().first);
      }) {}

void SynthFeed::midi_byte(std::uint8_t byte, Nanos start) {
    // Must be set before feeding, because the framer's callback reads it during that call.
    lastByteStart_ = start;
    framer_.feed(byte, start);
}

void SynthFeed::release_sounding(Nanos at) {
    for (const auto& message : sounding_.release())
        player_.queue(message.data(), message.size(), toPlayerTime_(at));
    clickOff_.cancel();
    // With the timer cancelled, the remaining note-offs are queued now but keep their own later
    // times.
    for (const auto& [due, note] : clickOffs_) {
        const std::uint8_t off[3] = {static_cast<std::uint8_t>(0x80 | (notes_.channel & 0x0F)),
                                     note, 0};
        player_.queue(off, sizeof off, toPlayerTime_(due));
    }
    clickOffs_.clear();
}

void SynthFeed::metronome_click(bool accent, Nanos at) {
    const auto channel = static_cast<std::uint8_t>(notes_.channel & 0x0F);
    const std::uint8_t note = accent ? notes_.accentNote : notes_.normalNote;
    const std::uint8_t on[3] = {static_cast<std::uint8_t>(0x90 | channel), note,
                                accent ? notes_.accentVelocity : notes_.normalVelocity};
    player_.queue(on, sizeof on, toPlayerTime_(at));
    clickOffs_.emplace_back(at + CLICK_LENGTH, note);
    // An armed timer already waits for an earlier note-off and re-arms itself for this one.
    if (!clickOff_.armed()) clickOff_.arm(clickOffs_.front().first);
}

}  // namespace vantor
