// The pieces between the card's jacks (machine thread, machine time) and a host MIDI port
// (host threads, CLOCK_MONOTONIC). They take the port and the clock mapping as plain values,
// so the tests drive them with a fake port and no machine.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "machine/input_source.h"
#include "machine/midi_wire.h"
#include "machine/scheduler.h"
#include "midi/host_port.h"
#include "midi/midi_framer.h"
#include "midi/midi_settings.h"
#include "midi/spsc_ring.h"

namespace vantor {

// What the messages sent so far leave sounding on a receiver: notes on and held pedals, per
// channel. A program that ends in the middle of a note (a signal, a hang-up) leaves them so.
class SoundingNotes {
public:
    void saw(const std::uint8_t* bytes, std::size_t size);
    // The messages that end all of it (a Note Off per note, the pedal up); afterwards nothing
    // is sounding.
    [[nodiscard]] std::vector<std::array<std::uint8_t, 3>> release();
    [[nodiscard]] bool any() const;

private:
    std::array<std::array<std::uint64_t, 2>, 16> notes_{};  // a bit per note and channel
    std::array<bool, 16> sustain_{};
};

// The card's MIDI OUT to a host port: bytes framed into messages, each sent to play at the
// time its first byte left the card plus the back end's constant latency.
class HostOutSink final : public MidiByteSink {
public:
    // `machineToHost`: add to a machine time to get CLOCK_MONOTONIC.
    HostOutSink(HostOutPort& port, Nanos machineToHost, Nanos latency);
    void midi_byte(std::uint8_t byte, Nanos start) override { framer_.feed(byte, start); }
    [[nodiscard]] const MidiFramer& framer() const { return framer_; }
    // Releases what the messages sent so far left sounding, at machine time `at`; returns how
    // many messages that took.
    std::size_t release_sounding(Nanos at);

private:
    HostOutPort& port_;
    Nanos shift_;
    MidiFramer framer_;
    SoundingNotes sounding_;
};

// The card's metronome to a host port: a short note per click.
class HostMetronomeSink final : public MetronomeSink {
public:
    // How long a click note sounds before its note off.
    static constexpr Nanos CLICK_LENGTH = 30 * NS_PER_MS;
    HostMetronomeSink(HostOutPort& port, Nanos machineToHost, Nanos latency, MetronomeNotes notes);
    void metronome_click(bool accent, Nanos at) override;

private:
    HostOutPort& port_;
    Nanos shift_;
    MetronomeNotes notes_;
};

// The last resort the user asks for by name: the terminal's bell, on the controlling
// terminal (standard error when there is none), so a redirected stderr does not fill up
// with bells.
class BellMetronomeSink final : public MetronomeSink {
public:
    BellMetronomeSink();
    ~BellMetronomeSink() override;
    BellMetronomeSink(const BellMetronomeSink&) = delete;
    BellMetronomeSink& operator=(const BellMetronomeSink&) = delete;
    void metronome_click(bool accent, Nanos at) override;

private:
    int fd_ = -1;
    bool ownFd_ = false;
};

// Host MIDI input to the card's MIDI IN. Host threads push (byte, arrival) into a lock-free
// queue and wake the machine; the machine thread drains it and hands the bytes to the card as
// a wire would: in order, each at least MIDI_BYTE_TIME after the one before, never before
// its arrival, and never ahead of the machine clock (a byte due later waits on a timer).
class HostInputFeed final : public HostInputHandler {
public:
    struct Stamped {
        std::uint8_t byte = 0;
        Nanos arrived = 0;  // CLOCK_MONOTONIC
    };
    // A host that delivers in bursts (a System Exclusive dump, a JACK period's worth) can get
    // ahead of the 31250-baud wire; 8192 bytes is 2.6 s of a full wire.
    static constexpr std::size_t QUEUE_SIZE = 8192;
    // The furthest ahead of the host clock an arrival stamp may be: a JACK period's frames are
    // stamped up to a period ahead, and no period is this long.
    static constexpr Nanos MAX_STAMP_AHEAD = 200 * NS_PER_MS;

    // `hostToMachine` converts a CLOCK_MONOTONIC stamp; `wake` is called on the host thread
    // after a batch was queued (the machine's Wakeup::notify). Every byte reaches the card
    // `inputDelay` after its arrival (mapped to machine time), the same for every byte.
    HostInputFeed(Scheduler& scheduler, MidiByteSink& cardIn,
                  std::function<Nanos(Nanos)> hostToMachine, std::function<void()> wake,
                  Nanos inputDelay = 0);
    [[nodiscard]] Nanos input_delay() const { return inputDelay_; }

    // Host thread.
    void host_bytes(const std::uint8_t* bytes, std::size_t size, Nanos arrivedMonotonic) override;
    void host_flush() override;
    void host_listening(bool connected) override {
        listening_.store(connected, std::memory_order_relaxed);
    }
    void host_known_until(Nanos untilMonotonic, Nanos step) override;
    // False while the back end knows that nothing is connected to the port.
    [[nodiscard]] bool listening() const { return listening_.load(std::memory_order_relaxed); }

    // Machine thread: take what the host queued, deliver what is due at `now`.
    void drain(Nanos now);
    // Machine thread: how far the input is known, in machine time, when the back end tells
    // (after this, drain() finds everything that came before it).
    [[nodiscard]] InputSource::Horizon horizon() const;
    // Machine thread: `wake` is called once after the next host_known_until.
    void wake_at_next_hand_over() { wakeAtHandOver_.store(true); }

    [[nodiscard]] std::size_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void refill();
    void deliver_due(Nanos now);

    Scheduler& scheduler_;
    MidiByteSink& cardIn_;
    std::function<Nanos(Nanos)> hostToMachine_;
    std::function<void()> wake_;
    Nanos inputDelay_;
    SpscQueue<Stamped, QUEUE_SIZE> queue_;
    std::atomic<std::size_t> dropped_{0};
    std::atomic<bool> listening_{true};
    std::atomic<Nanos> knownUntil_{InputSource::NO_HORIZON};  // CLOCK_MONOTONIC
    std::atomic<Nanos> knownStep_{0};
    std::atomic<bool> wakeAtHandOver_{false};
    std::deque<std::pair<std::uint8_t, Nanos>> onWire_;  // machine thread: bytes with wire times
    Nanos lastStart_ = -MIDI_BYTE_TIME;
    Timer nextByte_;
};

}  // namespace vantor
