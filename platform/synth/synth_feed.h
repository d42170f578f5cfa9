// The card's MIDI OUT and metronome into a synthesizer player, on the machine thread: bytes
// framed into messages, each due when its last byte has arrived (as a sound module hears it),
// the clicks as short notes on the click channel.
#pragma once
#include <deque>
#include <functional>

#include "machine/midi_wire.h"
#include "machine/scheduler.h"
#include "midi/host_edge.h"
#include "midi/midi_framer.h"
#include "midi/midi_settings.h"
#include "synth/synth_player.h"

namespace vantor {

class SynthFeed final : public MidiByteSink, public MetronomeSink {
public:
    // How long a click sounds, as the metronome port's click notes.
    static constexpr Nanos CLICK_LENGTH = 30 * NS_PER_MS;

    // `toPlayerTime` maps a machine time to the player's clock (the same for a file; the host's
    // monotonic clock plus the output's latency for live sound).
    SynthFeed(Scheduler& scheduler, SynthPlayer& player, std::function<Nanos(Nanos)> toPlayerTime,
              MetronomeNotes notes);

    void midi_byte(std::uint8_t byte, Nanos start) override;
    void metronome_click(bool accent, Nanos at) override;
    // Lets go, at machine time `at`, of what the messages so far left sounding (notes on, held
    // pedals) and of the clicks not yet ended: the end of a run that stopped in the middle of a
    // note, which the program never got to end.
    void release_sounding(Nanos at);

private:
    SynthPlayer& player_;
    std::function<Nanos(Nanos)> toPlayerTime_;
    MetronomeNotes notes_;
    Nanos lastByteStart_ = 0;
    MidiFramer framer_;
    SoundingNotes sounding_;
    // A click's note off goes to the player when its time comes, not at once: the player takes
    // messages in time order, and the song's messages in between must not wait for it.
    std::deque<std::pair<Nanos, std::uint8_t>> clickOffs_;  // due time, note
    Timer clickOff_;
};

}  // namespace vantor
