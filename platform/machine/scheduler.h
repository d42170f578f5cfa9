// Device events on the machine clock. A device creates its timers once and re-arms them;
// nothing is looked up again by function pointer.
#pragma once
#include <functional>
#include <vector>

#include "pc/time.h"

namespace vantor {

class Scheduler;

class Timer {
public:
    // `fire` runs on the machine thread when the timer comes due; it receives the time it was
    // due at (not the time it ran), so periodic devices carry remainders without drift.
    Timer(Scheduler& scheduler, std::function<void(Nanos due)> fire);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void arm(Nanos at);  // re-arming an armed timer moves it
    void cancel();
    [[nodiscard]] bool armed() const { return due_ != NEVER; }
    [[nodiscard]] Nanos due() const { return due_; }

private:
    friend class Scheduler;
    Scheduler& scheduler_;
    std::function<void(Nanos)> fire_;
    Nanos due_ = NEVER;
    std::uint64_t order_ = 0;  // ties fire in the order they were armed
};

class Scheduler {
public:
    // The machine's time as far as devices are concerned: the time of the event being run,
    // or of the platform call being served. Devices stamp what they do with it.
    [[nodiscard]] Nanos now() const { return now_; }
    void set_now(Nanos now) { now_ = now; }

    [[nodiscard]] Nanos next_due() const { return nextKnown_ ? next_ : find_next_due(); }
    // Called whenever a timer is armed, with the time it is due at.
    void on_armed(void (*notify)(void*, Nanos), void* context) {
        armed_ = notify;
        armedContext_ = context;
    }
    // Fires every timer due at or before `now`, earliest first (a timer re-armed inside its
    // callback for a time <= now fires again in the same call).
    void run_due(Nanos now);

private:
    friend class Timer;
    Nanos find_next_due() const;
    void changed(Nanos due) {
        // Arming can only bring the earliest time forward; anything else recomputes it.
        if (nextKnown_ && due <= next_)
            next_ = due;
        else
            nextKnown_ = false;
        if (armed_) armed_(armedContext_, due);
    }
    std::vector<Timer*> timers_;
    Nanos now_ = 0;
    // The earliest due time, kept so that the common case -- nothing due at this platform
    // call -- costs one comparison.
    mutable Nanos next_ = NEVER;
    mutable bool nextKnown_ = true;
    std::uint64_t armCount_ = 0;
    void (*armed_)(void*, Nanos) = nullptr;
    void* armedContext_ = nullptr;
};

}  // namespace vantor
