/*
 * Feeds a script's events into the machine as virtual time passes. poll hands each due event to
 * deliver, which queues keys and MIDI bytes but acts at once on a screen dump or a stop; poll then
 * empties the queues as far as the time and the BIOS buffer allow. The machine pointer is null
 * until start is called, so the steps that use it test it first.
 */
#include "scenario/script_frontend.h"

#include <algorithm>
#include <fstream>

#include "machine/machine.h"
#include "scenario/trace.h"

namespace vantor {

ScriptFrontend::ScriptFrontend(Script script, std::filesystem::path traceDir,
                               std::map<std::uint16_t, MidiByteSink*> cardInputs,
                               std::uint16_t firstCard)
    : script_(std::move(script)), traceDir_(std::move(traceDir)),
      cardInputs_(std::move(cardInputs)), firstCard_(firstCard) {}

void ScriptFrontend::deliver(const ScriptEvent& event) {
    switch (event.kind) {
    case ScriptEvent::Kind::keys:
        pendingKeys_.insert(pendingKeys_.end(), event.keys.begin(), event.keys.end());
        break;
    case ScriptEvent::Kind::midi: {
        const auto it = cardInputs_.find(event.port.value_or(firstCard_));
        if (it == cardInputs_.end() || !it->second)
            break;  // no card there: the bytes reach nothing
        // A line seen for the first time starts at 0, so its first byte goes out at the event's
        // own time. The reference carries the updated time over to the next event for the same
        // line.
        Nanos& free = wireFree_[it->second];
        for (std::uint8_t b : event.bytes) {
            // A byte waits for the one before it on its line, even one from an earlier event: two
            // bytes at time T start at T and T + MIDI_BYTE_TIME.
            const Nanos start = std::max(event.at, free);
            wire_.push_back({start, b, it->second});
            free = start + MIDI_BYTE_TIME;
        }
        // Lines keep separate clocks, so a new byte may start before ones already queued for
        // another line. poll and next_due look only at the front and need start order; the stable
        // sort keeps equal starts in the order queued.
        std::stable_sort(wire_.begin(), wire_.end(),
                         [](const WireByte& a, const WireByte& b) { return a.start < b.start; });
        break;
    }
    case ScriptEvent::Kind::screen:
        ++screens_;
        if (!traceDir_.empty() && machine_)
            write_screen(traceDir_, screens_, machine_->shown_screen());
        break;
    case ScriptEvent::Kind::stop:
        if (machine_) machine_->power_off("the script says stop");
        break;
    }
}

void ScriptFrontend::stop() {
    if (traceDir_.empty() || !machine_ || endWritten_) return;
    endWritten_ = true;
    write_screen(traceDir_, "end", machine_->shown_screen());
    const Bios& bios = machine_->bios();
    std::ofstream(traceDir_ / "cursor-end.txt")
        << bios.cursorRow << ' ' << bios.cursorColumn << ' '
        << ((bios.cursorStart & 0x20) ? "hidden" : "shown") << '\n';
}

void ScriptFrontend::poll(Nanos now) {
    // A call that comes back in from a delivery returns at once, so the loops below never run
    // nested.
    if (polling_) return;
    polling_ = true;
    while (nextEvent_ < script_.events.size() && script_.events[nextEvent_].at <= now)
        deliver(script_.events[nextEvent_++]);
    while (!wire_.empty() && wire_.front().start <= now) {
        // Copied and popped before the sink runs, so the queue is already consistent during the
        // call.
        const WireByte w = wire_.front();
        wire_.pop_front();
        w.sink->midi_byte(w.byte, w.start);
    }
    if (machine_) {
        // A key leaves the queue only after push accepts it; a refused key stays in front and is
        // tried again at the next poll, which keeps the typing order.
        while (!pendingKeys_.empty() && machine_->bios().keyboard.push(pendingKeys_.front()))
            pendingKeys_.pop_front();
    }
    polling_ = false;
}

// Keys waiting for room do not count here, since they have no due time of their own. NEVER means
// no event or byte is left.
Nanos ScriptFrontend::next_due() const {
    Nanos next = NEVER;
    if (nextEvent_ < script_.events.size()) next = script_.events[nextEvent_].at;
    if (!wire_.empty()) next = std::min(next, wire_.front().start);
    return next;
}

bool ScriptFrontend::exhausted() const {
    return nextEvent_ >= script_.events.size() && wire_.empty() && pendingKeys_.empty();
}

}  // namespace vantor
