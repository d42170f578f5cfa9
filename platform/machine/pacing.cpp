// Real time: how far ahead of the wall clock the program may run, how the machine waits when
// it has run that far, and how it catches up when the host was slower than the hardware.
#include <poll.h>
#include <time.h>

#include <algorithm>

#include "machine/host_clock.h"
#include "machine/machine.h"

namespace vantor {

Machine::Reach Machine::reach(Nanos wall) const {
    Reach reach{wall + PACE_AHEAD, {}, false};
    for (const InputSource* source : inputs_) {
        if (!source->may_deliver()) continue;
        reach.listening = true;
        const InputSource::Horizon known = source->horizon();
        if (known.until != InputSource::NO_HORIZON && wall <= known.until + HORIZON_STALE) {
            if (known.until < reach.limit) {
                reach.limit = known.until;
                reach.horizon = known;
            }
        } else if (wall + PACE_AHEAD_LISTENING < reach.limit) {
            reach.limit = wall + PACE_AHEAD_LISTENING;
            reach.horizon = {};
        }
    }
    return reach;
}

bool Machine::sleep_toward(const Reach& reached, Nanos want) {
    // The lead: until the wall clock is at `want`.
    if (reached.horizon.until == InputSource::NO_HORIZON) return sleep_until_host(want);
    // A horizon: the hand-over that moves it past `want` comes at the start of the period
    // `want` lies in. A later period's is slept for on a timer; the next one wakes the machine
    // itself, as a timer could only guess when it comes and would wake late (or early, and
    // again), and is waited for until the horizon is stale.
    const InputSource::Horizon& known = reached.horizon;
    if (known.step > 0 && want - known.until >= known.step)
        return sleep_until_host(known.until + (want - known.until) / known.step * known.step);
    for (InputSource* source : inputs_)
        if (source->may_deliver()) source->wake_at_next_hand_over();
    if (want <= reach(wall_now()).limit) return false;  // it came as we asked
    return sleep_until_host(known.until + HORIZON_STALE + 1);
}

void Machine::pace() {
    // Reading the host clock costs more than most platform calls do: look at it every
    // PACE_CHECK of machine time, which keeps the program within that of the wall clock.
    if (now_ < nextPaceCheck_) return;
    Nanos wall = wall_now();
    catch_up(wall - BUSY_LAG);
    Reach now = reach(wall);
    // A call that took the clock past reach in one step (a long one, or several without a
    // sync) left what fell due up to it unrun: run that first, as its time is safe to take,
    // so that what it sends (the last byte of an echo, say) is not held up by the wait.
    if (now_ > now.limit && !syncing_ && scheduler_.now() < now.limit) {
        scheduler_.set_now(now.limit);
        scheduler_.run_due(now.limit);
    }
    // Past reach: wait until it is not. A key that ends the sleep is taken at the next sync
    // once the wait is over (within a period, at a horizon), and a program never passes what
    // a host source has told.
    while (now_ > now.limit && ending_signal() == 0) {
        sleep_toward(now, now_);
        wall = wall_now();
        now = reach(wall);
    }
    nextPaceCheck_ = now_ + PACE_CHECK;
    // At a horizon, look again exactly where it lies.
    if (now.horizon.until != InputSource::NO_HORIZON)
        nextPaceCheck_ = std::clamp(now.limit + 1, now_ + 1, nextPaceCheck_);
}

void Machine::catch_up(Nanos upTo) {
    // The host was slower than the hardware: machine time does not lag the wall clock (a
    // waiting program, in rest_until) or not by more than BUSY_LAG (a running one, in pace).
    // But while host input may come, the jump stops at the next thing due (a byte just handed
    // over, what a byte set off in a device) and never passes what a source has told, so that
    // what the host sent is taken at its own time and not at the moment the machine woke.
    const Nanos wall = wall_now();
    Nanos to = std::min(upTo, wall);
    if (now_ >= to) return;
    const Reach now = reach(wall);
    // After reach(): what a horizon covers has been queued before the horizon was told.
    to = std::min(before_host_input(to), now.limit);
    now_ = std::max(now_, to);
}

Nanos Machine::before_host_input(Nanos until) {
    // `until` was found before the horizon just read moved: what came with it is taken now
    // and may be due sooner.
    bool listening = false;
    for (InputSource* source : inputs_) {
        if (!source->may_deliver()) continue;
        listening = true;
        source->drain(now_);
    }
    return listening ? std::min(until, next_event()) : until;
}

bool Machine::wait_to_reach(Nanos want) {
    for (;;) {
        const Nanos wall = wall_now();
        const Reach now = reach(wall);
        if (want <= now.limit) return false;
        if (sleep_toward(now, want)) return true;
    }
}

bool Machine::sleep_until_host(Nanos machineDeadline) {
    pollfd fds[2] = {{wakeup_.fd(), POLLIN, 0},
                     {frontend_ ? frontend_->input_fd() : -1, POLLIN, 0}};
    const Nanos wait = machineDeadline - wall_now();
    if (wait <= 0) return false;
    flush_output(false);
    timespec timeout{static_cast<time_t>(wait / NS_PER_S), static_cast<long>(wait % NS_PER_S)};
    const int ready = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, &timeout, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN)) wakeup_.clear();
    if (fds[1].fd >= 0 && ready >= 0)
        frontend_->input_waited(ready > 0 && fds[1].revents != 0, wall_now());
    return ready > 0;
}

}  // namespace vantor
