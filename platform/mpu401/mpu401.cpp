#include "mpu401/mpu401.h"

#include <algorithm>
#include <cstdio>

namespace vantor {

using namespace mpu;

namespace {
// Longer than any MIDI clock interval the card follows (tempo 8 at 24 per quarter is 312 ms):
// a gap beyond it is a pause, not a measure of the tempo.
constexpr Nanos SYNC_INTERVAL_MAX = 400 * NS_PER_MS;
}  // namespace

Mpu401::Mpu401(Scheduler& scheduler, IrqLine irq, const CardConfig& config)
    : scheduler_(scheduler), irq_(irq),
      config_(config), identity_{config.version, config.revision,
                                 config.answer != CardConfig::Answer::noanswer},
      clockTimer_(scheduler, [this](Nanos due) { on_clock(due); }),
      outTimer_(scheduler, [this](Nanos due) { on_midi_out(due); }),
      inTimer_(scheduler, [this](Nanos due) { on_midi_in(due); }),
      uartTimer_(scheduler, [this](Nanos due) { on_uart_tick(due); }),
      holdTimer_(scheduler, [this](Nanos due) { on_hold(due); }) {
    update_status();
}

void Mpu401::install(PortBus& bus) { claim_ = bus.claim(config_.port, 2, *this); }
void Mpu401::add_midi_out(MidiByteSink* sink) { outs_.push_back(sink); }
void Mpu401::add_metronome(MetronomeSink* sink) { metronomes_.push_back(sink); }
void Mpu401::set_observer(CardObserver* observer) { observer_ = observer; }

void Mpu401::shutdown() {
    clockTimer_.cancel();
    uartTimer_.cancel();
    holdTimer_.cancel();
    // Said once, at the end: a take or a monitor that lost input should not pass for whole.
    if (droppedMessages_ > 0)
        std::fprintf(stderr,
                     "vantor: card at %Xh: %llu recorded MIDI messages, UART-mode bytes or timer "
                     "ticks were dropped: the program did not read them in time\n",
                     static_cast<unsigned>(config_.port),
                     static_cast<unsigned long long>(droppedMessages_));
}

// ---- the ports ----

void Mpu401::update_status() {
    if (config_.answer == CardConfig::Answer::mute) {
        status_ = STATUS_NO_DATA | STATUS_UNUSED_BITS;
        return;
    }
    std::uint8_t value = STATUS_UNUSED_BITS;
    if (toHost_.empty()) value |= STATUS_NO_DATA;
    if (midiOut_.size() >= MIDI_OUT_FULL) value |= STATUS_CANNOT_TAKE;
    status_ = value;
}

std::uint8_t Mpu401::port_read(std::uint16_t offset) {
    if (offset == STATUS_OFFSET) return status_;
    return read_data();
}

std::uint8_t Mpu401::read_data() {
    const Nanos now = scheduler_.now();
    if (toHost_.empty()) {
        if (observer_) observer_->on_get(lastRead_, now);
        return lastRead_;
    }
    const HostByte byte = toHost_.front();
    toHost_.pop_front();
    update_status();
    lastRead_ = byte.value;
    // Every read drops the line; the next byte in the queue is a new edge.
    irq_.lower();
    if (!toHost_.empty()) irq_.raise();
    if (observer_) {
        if (byte.ack)
            observer_->on_ack(now);
        else
            observer_->on_get(byte.value, now);
    }
    card_host_read(state_, byte);
    return byte.value;
}

void Mpu401::port_write(std::uint16_t offset, std::uint8_t value) {
    const Nanos now = scheduler_.now();
    if (observer_) {
        if (offset == STATUS_OFFSET)
            observer_->on_command(value, now);
        else
            observer_->on_put(value, now);
    }
    if (config_.answer == CardConfig::Answer::mute) return;
    Output out = new_output();
    if (offset == STATUS_OFFSET)
        card_command(state_, identity_, value, out);
    else
        card_data(state_, value, out);
    apply(out);
    if (state_.uart && offset == DATA_OFFSET) {
        // Only a lone F0 is let go after a while (a loop cable's test waits for it to come
        // back); once the next byte says it can be the timer message, the card holds it for
        // as long as the host takes to write the rest.
        if (state_.timerMatch.matched == 1 && !state_.timerMatch.held.empty())
            holdTimer_.arm(now + TIMER_HOLD_LIMIT);
        else
            holdTimer_.cancel();
    }
}

// ---- what the logic produced ----

Output Mpu401::new_output() const {
    Output out;
    out.hostRoom = toHost_.size() < HOST_QUEUE_CAPACITY ? HOST_QUEUE_CAPACITY - toHost_.size() : 0;
    return out;
}

void Mpu401::apply(Output& out) {
    const Nanos now = scheduler_.now();
    // The logic has left out what did not fit; everything else goes in, so an acknowledge, a
    // request or a mark is never lost to a host that reads slowly.
    droppedMessages_ += static_cast<std::uint64_t>(out.droppedMessages);
    if (!out.host.empty()) {
        const bool wasEmpty = toHost_.empty();
        toHost_.insert(toHost_.end(), out.host.begin(), out.host.end());
        if (wasEmpty) irq_.raise();
    }
    if (!out.midi.empty()) {
        for (std::uint8_t b : out.midi)
            if (midiOut_.size() < MIDI_OUT_CAPACITY) midiOut_.push_back(b);
        if (!outTimer_.armed()) outTimer_.arm(std::max(now, outFree_));
    }
    update_status();
    for (bool accent : out.clicks)
        for (MetronomeSink* sink : metronomes_) sink->metronome_click(accent, now);
    follow_state();
}

void Mpu401::follow_state() {
    follow_clock();
    if (state_.uartTimerChanged || !state_.uart) {
        state_.uartTimerChanged = false;
        if (state_.uart && state_.uartTimerUs > 0)
            uartTimer_.arm(scheduler_.now() + static_cast<Nanos>(state_.uartTimerUs) * NS_PER_US);
        else
            uartTimer_.cancel();
    }
    if (!state_.uart) holdTimer_.cancel();
}

Nanos Mpu401::next_clock_interval() {
    const std::int64_t total = CLOCK_RATE_NUMERATOR + rateRem_;
    rateRem_ = total % rateDen_;
    return total / rateDen_;
}

void Mpu401::follow_clock() {
    CardState& s = state_;
    const Nanos now = scheduler_.now();
    if (!s.clockRunning || s.settings.clockSource == ClockSource::fsk) {
        clockTimer_.cancel();
        // Under MIDI sync the clocks still owed for the last timing clock stay owed: after a
        // Stop and Continue the next timing clock brings them, so the card keeps the
        // sender's position.
        if (s.settings.clockSource != ClockSource::midi) syncPending_ = 0;
        s.clockRestart = false;
        return;
    }
    if (s.settings.clockSource == ClockSource::midi) {
        if (!sync_driven(s)) {
            // Running for clock to host or a bare start only: the outside clocks do not
            // drive it, and what is owed waits for them to drive it again.
            clockTimer_.cancel();
            s.clockRestart = false;
            return;
        }
        if (s.clockRestart) {
            s.clockRestart = false;
            if (s.syncWaitingFirst) syncPending_ = 0;  // a Start rewinds: nothing is owed
            clockTimer_.cancel();
        }
        if (syncPending_ == 0) clockTimer_.cancel();
        return;
    }
    const std::int64_t den = clock_rate_denominator(s.settings);
    if (s.clockRestart || !clockTimer_.armed()) {
        s.clockRestart = false;
        rateDen_ = den;
        rateRem_ = 0;
        lastTick_ = now;
        clockTimer_.arm(now + next_clock_interval());
    } else if (den != rateDen_) {
        // A new tempo counts from the last clock, not from the command.
        rateDen_ = den;
        rateRem_ = 0;
        clockTimer_.arm(std::max(now, lastTick_ + next_clock_interval()));
    }
}

// ---- time ----

void Mpu401::on_clock(Nanos due) {
    Output out = new_output();
    if (state_.settings.clockSource == ClockSource::midi) {
        if (syncPending_ <= 0) return;
        if (--syncPending_ > 0) clockTimer_.arm(due + syncStep_);
    } else {
        lastTick_ = due;
        clockTimer_.arm(due + next_clock_interval());  // before the tick, which may stop the clock
    }
    card_clock_tick(state_, out);
    apply(out);
}

void Mpu401::sync_clocks(int count) {
    const Nanos now = scheduler_.now();
    for (int i = 0; i < count && state_.clockRunning; ++i) {
        const int perMidiClock = std::max(1, state_.settings.timebase / 24);
        Output out = new_output();
        if (state_.syncWaitingFirst) {
            card_sync_start(state_, out);
        } else {
            // What is left of the previous MIDI clock's spread happens now, then its own clock.
            for (; syncPending_ > 0; --syncPending_) card_clock_tick(state_, out);
            card_clock_tick(state_, out);
        }
        if (lastSyncClock_ >= 0 && now - lastSyncClock_ <= SYNC_INTERVAL_MAX &&
            now > lastSyncClock_) {
            syncInterval_ = now - lastSyncClock_;
        } else if (syncInterval_ == 0) {
            // No interval measured yet: guess from the card's own tempo setting.
            syncInterval_ =
                CLOCK_RATE_NUMERATOR * perMidiClock / clock_rate_denominator(state_.settings);
        }
        lastSyncClock_ = now;
        syncPending_ = perMidiClock - 1;
        syncStep_ = syncInterval_ / perMidiClock;
        apply(out);
        if (syncPending_ > 0 && state_.clockRunning &&
            state_.settings.clockSource == ClockSource::midi)
            clockTimer_.arm(now + syncStep_);
    }
}

void Mpu401::on_midi_out(Nanos due) {
    if (midiOut_.empty()) return;
    const std::uint8_t byte = midiOut_.front();
    midiOut_.pop_front();
    update_status();
    outFree_ = due + MIDI_BYTE_TIME;
    if (!midiOut_.empty()) outTimer_.arm(outFree_);
    for (MidiByteSink* sink : outs_) sink->midi_byte(byte, due);
}

void Mpu401::midi_byte(std::uint8_t byte, Nanos start) {
    // The byte is complete when its last bit is in, and a line cannot deliver bytes closer
    // together than that.
    const Nanos complete = std::max(start, lastInComplete_) + MIDI_BYTE_TIME;
    lastInComplete_ = complete;
    midiIn_.emplace_back(byte, complete);
    if (!inTimer_.armed()) inTimer_.arm(midiIn_.front().second);
}

void Mpu401::on_midi_in(Nanos) {
    if (midiIn_.empty()) return;
    const std::uint8_t byte = midiIn_.front().first;
    midiIn_.pop_front();
    if (!midiIn_.empty()) inTimer_.arm(midiIn_.front().second);
    if (config_.answer == CardConfig::Answer::mute) return;
    Output out = new_output();
    card_midi_in(state_, byte, out);
    const int clocks = out.syncClocks;
    apply(out);
    if (clocks > 0) sync_clocks(clocks);
}

void Mpu401::on_uart_tick(Nanos due) {
    if (!state_.uart || state_.uartTimerUs == 0) return;
    uartTimer_.arm(due + static_cast<Nanos>(state_.uartTimerUs) * NS_PER_US);
    Output out = new_output();
    if (out.hostRoom > 0)
        out.host.push_back(HostByte{UART_TICK});
    else
        ++out.droppedMessages;
    apply(out);
}

void Mpu401::on_hold(Nanos) {
    Output out = new_output();
    card_timer_hold_expired(state_, out);
    apply(out);
}

}  // namespace vantor
