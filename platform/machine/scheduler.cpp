#include "machine/scheduler.h"

#include <algorithm>

namespace vantor {

Timer::Timer(Scheduler& scheduler, std::function<void(Nanos)> fire)
    : scheduler_(scheduler), fire_(std::move(fire)) {
    scheduler_.timers_.push_back(this);
}

Timer::~Timer() {
    auto& list = scheduler_.timers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Timer::arm(Nanos at) {
    due_ = at;
    order_ = ++scheduler_.armCount_;
}

void Timer::cancel() { due_ = NEVER; }

Nanos Scheduler::next_due() const {
    Nanos next = NEVER;
    for (const Timer* t : timers_) next = std::min(next, t->due_);
    return next;
}

void Scheduler::run_due(Nanos now) {
    if (now > now_) now_ = now;
    // A handful of timers per machine: a linear pick is simpler and faster than a heap.
    for (;;) {
        Timer* pick = nullptr;
        for (Timer* t : timers_) {
            if (t->due_ > now) continue;
            if (!pick || t->due_ < pick->due_ || (t->due_ == pick->due_ && t->order_ < pick->order_))
                pick = t;
        }
        if (!pick) return;
        const Nanos due = pick->due_;
        pick->due_ = NEVER;
        const Nanos saved = now_;
        now_ = due;
        pick->fire_(due);
        now_ = saved;
    }
}

}  // namespace vantor
