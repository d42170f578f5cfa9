/*
 * Keeps raw pointers to the live timers and scans them to run the due ones; arming, cancelling or
 * destroying a timer updates or drops the cached earliest time, which the next query rebuilds.
 */
#include "machine/scheduler.h"

#include <algorithm>

namespace vantor {

Timer::Timer(Scheduler& scheduler, std::function<void(Nanos)> fire)
    : scheduler_(scheduler), fire_(std::move(fire)) {
    scheduler_.timers_.push_back(this);
}

// Unregisters through the stored reference, so the scheduler must outlive its timers.
Timer::~Timer() {
    auto& list = scheduler_.timers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    scheduler_.nextKnown_ = false;
}

void Timer::arm(Nanos at) {
    const bool moved = due_ != NEVER;
    due_ = at;
    order_ = ++scheduler_.armCount_;
    if (moved) scheduler_.nextKnown_ = false;
    scheduler_.changed(at);
}

void Timer::cancel() {
    if (due_ == NEVER) return;
    due_ = NEVER;
    scheduler_.nextKnown_ = false;
}

Nanos Scheduler::find_next_due() const {
    next_ = NEVER;
    for (const Timer* t : timers_) next_ = std::min(next_, t->due_);
    nextKnown_ = true;
    return next_;
}

void Scheduler::run_due(Nanos now) {
    if (now > now_) now_ = now;
    if (next_due() > now) return;
    // A handful of timers per machine: a linear pick is simpler and faster than a heap.
    for (;;) {
        // Picked afresh each pass, since the last callback may have armed or cancelled timers.
        Timer* pick = nullptr;
        for (Timer* t : timers_) {
            if (t->due_ > now) continue;
            if (!pick || t->due_ < pick->due_ ||
                (t->due_ == pick->due_ && t->order_ < pick->order_))
                pick = t;
        }
        if (!pick) return;
        const Nanos due = pick->due_;
        // Disarmed before the callback, because clearing it afterwards would wipe out a re-arm
        // made inside.
        pick->due_ = NEVER;
        nextKnown_ = false;
        const Nanos saved = now_;
        // A timer due at 10 but run at 12 sees now() as 10; then 12 is restored.
        now_ = due;
        pick->fire_(due);
        now_ = saved;
    }
}

}  // namespace vantor
