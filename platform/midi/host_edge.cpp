#include "midi/host_edge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace vantor {

HostOutSink::HostOutSink(HostOutPort& port, Nanos machineToHost, Nanos latency)
    : port_(port), shift_(machineToHost + latency),
      framer_([this](const std::uint8_t* bytes, std::size_t size, Nanos start) {
          port_.send(bytes, size, start + shift_);
      }) {}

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
    for (std::size_t i = 0; i < size; ++i) {
        if (!queue_.push(Stamped{bytes[i], arrived}))
            dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

void HostInputFeed::host_flush() { wake_(); }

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
