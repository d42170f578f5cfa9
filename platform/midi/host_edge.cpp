#include "midi/host_edge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "machine/host_clock.h"

namespace vantor {

void SoundingNotes::saw(const std::uint8_t* bytes, std::size_t size) {
    if (size < 3) return;
    const int kind = bytes[0] & 0xF0;
    const std::size_t channel = bytes[0] & 0x0F;
    const int note = bytes[1] & 0x7F;
    auto& bits = notes_[channel][static_cast<std::size_t>(note / 64)];
    const std::uint64_t bit = std::uint64_t{1} << (note % 64);
    if (kind == 0x90 && bytes[2] != 0) {
        bits |= bit;
    } else if (kind == 0x80 || kind == 0x90) {
        bits &= ~bit;
    } else if (kind == 0xB0 && bytes[1] == 64) {
        sustain_[channel] = bytes[2] >= 64;
    } else if (kind == 0xB0 && (bytes[1] == 120 || bytes[1] == 123)) {
        notes_[channel] = {};  // all sound off, all notes off
    }
}

std::vector<std::array<std::uint8_t, 3>> SoundingNotes::release() {
    std::vector<std::array<std::uint8_t, 3>> messages;
    for (std::size_t channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            if (notes_[channel][static_cast<std::size_t>(note / 64)] &
                (std::uint64_t{1} << (note % 64)))
                messages.push_back({static_cast<std::uint8_t>(0x80 | channel),
                                    static_cast<std::uint8_t>(note), 0x40});
        }
        if (sustain_[channel])
            messages.push_back({static_cast<std::uint8_t>(0xB0 | channel), 64, 0});
        notes_[channel] = {};
        sustain_[channel] = false;
    }
    return messages;
}

bool SoundingNotes::any() const {
    for (std::size_t channel = 0; channel < 16; ++channel)
        if (sustain_[channel] || notes_[channel][0] != 0 || notes_[channel][1] != 0) return true;
    return false;
}

HostOutSink::HostOutSink(HostOutPort& port, Nanos machineToHost, Nanos latency)
    : port_(port), shift_(machineToHost + latency),
      framer_([this](const std::uint8_t* bytes, std::size_t size, Nanos start) {
          sounding_.saw(bytes, size);
          port_.send(bytes, size, start + shift_);
      }) {}

std::size_t HostOutSink::release_sounding(Nanos at) {
    const auto messages = sounding_.release();
    for (const auto& message : messages) port_.send(message.data(), message.size(), at + shift_);
    return messages.size();
}

HostMetronomeSink::HostMetronomeSink(HostOutPort& port, Nanos machineToHost, Nanos latency,
                                     MetronomeNotes notes)
    : port_(port), shift_(machineToHost + latency), notes_(notes) {}

void HostMetronomeSink::metronome_click(bool accent, Nanos at) {
    const std::uint8_t note = accent ? notes_.accentNote : notes_.normalNote;
    const std::uint8_t on[3] = {static_cast<std::uint8_t>(0x90 | notes_.channel), note,
                                accent ? notes_.accentVelocity : notes_.normalVelocity};
    const std::uint8_t off[3] = {static_cast<std::uint8_t>(0x80 | notes_.channel), note, 0x40};
    port_.send(on, sizeof on, at + shift_);
    port_.send(off, sizeof off, at + shift_ + CLICK_LENGTH);
}

BellMetronomeSink::BellMetronomeSink() : fd_(open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY)) {
    ownFd_ = fd_ >= 0;
    if (!ownFd_) fd_ = STDERR_FILENO;
}

BellMetronomeSink::~BellMetronomeSink() {
    if (ownFd_) close(fd_);
}

void BellMetronomeSink::metronome_click(bool, Nanos) {
    const char bell = '\a';
    [[maybe_unused]] ssize_t n = write(fd_, &bell, 1);
}

HostInputFeed::HostInputFeed(Scheduler& scheduler, MidiByteSink& cardIn,
                             std::function<Nanos(Nanos)> hostToMachine, std::function<void()> wake,
                             Nanos inputDelay)
    : scheduler_(scheduler), cardIn_(cardIn), hostToMachine_(std::move(hostToMachine)),
      wake_(std::move(wake)), inputDelay_(inputDelay),
      nextByte_(scheduler, [this](Nanos due) { deliver_due(due); }) {}

void HostInputFeed::host_bytes(const std::uint8_t* bytes, std::size_t size, Nanos arrived) {
    // A stamp far ahead of the host clock (a host clock that jumped) would hold up every byte
    // after it on the wire: such a byte arrived now.
    arrived = std::min(arrived, monotonic_now() + MAX_STAMP_AHEAD);
    // Nor may one come before what the back end has said is all handed over (a host clock
    // that stepped between two periods): the machine may be there already.
    arrived = std::max(arrived, knownUntil_.load(std::memory_order_relaxed));
    for (std::size_t i = 0; i < size; ++i) {
        if (!queue_.push(Stamped{bytes[i], arrived}))
            dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

void HostInputFeed::host_flush() { wake_(); }

void HostInputFeed::host_known_until(Nanos untilMonotonic, Nanos step) {
    knownStep_.store(step, std::memory_order_relaxed);
    // Released after the bytes it covers were queued: whoever sees it finds them.
    knownUntil_.store(std::max(untilMonotonic, knownUntil_.load(std::memory_order_relaxed)));
    // The machine that waits here is woken by this hand-over rather than by a timer's guess
    // of when it comes: one eventfd write, in the periods the machine waits for.
    // (Both sides in one total order, so that a wish made as this hand-over came is either
    // seen here or sees its horizon.)
    if (wakeAtHandOver_.exchange(false)) wake_();
}

InputSource::Horizon HostInputFeed::horizon() const {
    const Nanos until = knownUntil_.load();
    if (until == InputSource::NO_HORIZON) return {};
    return {hostToMachine_(until) + inputDelay_, knownStep_.load(std::memory_order_relaxed)};
}

void HostInputFeed::drain(Nanos now) { deliver_due(now); }

void HostInputFeed::refill() {
    // Bounded like the queue, so a host that sends faster than the wire forever fills the
    // lock-free queue (and drops there) instead of growing this one without end.
    while (onWire_.size() < QUEUE_SIZE) {
        const auto item = queue_.pop();
        if (!item) break;
        const Nanos start =
            std::max(hostToMachine_(item->arrived) + inputDelay_, lastStart_ + MIDI_BYTE_TIME);
        lastStart_ = start;
        onWire_.emplace_back(item->byte, start);
    }
}

void HostInputFeed::deliver_due(Nanos now) {
    // Refilled as bytes leave, also from the feed's own timer: after a burst larger than the
    // wire queue, what still waits in the lock-free queue is not left for the next wake-up.
    for (refill(); !onWire_.empty() && onWire_.front().second <= now; refill()) {
        const auto [byte, start] = onWire_.front();
        onWire_.pop_front();
        cardIn_.midi_byte(byte, start);
    }
    if (onWire_.empty())
        nextByte_.cancel();
    else
        nextByte_.arm(onWire_.front().second);
}

}  // namespace vantor
