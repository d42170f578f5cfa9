/*
 * Two timers pulse the line: raise_ re-arms itself and sets lower_ to end each pulse.
 */
#include "machine/irq_noise.h"

#include <algorithm>

namespace vantor {

IrqNoise::IrqNoise(Scheduler& scheduler, IrqLine line, Nanos period)
    : line_(line), period_(period), raise_(scheduler,
                                           [this](Nanos due) {
                                               line_.raise();
                                               // Capped at half the period so the line drops before
                                               // the next raise: 1 ms gives 0.5 ms.
                                               lower_.arm(due + std::min(PULSE, period_ / 2));
                                               // Counted from due, so a late run adds no drift.
                                               raise_.arm(due + period_);
                                           }),
      lower_(scheduler, [this](Nanos) { line_.lower(); }) {
    raise_.arm(period_);
}

}  // namespace vantor
