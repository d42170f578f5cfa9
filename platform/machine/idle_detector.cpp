#include "machine/idle_detector.h"

namespace vantor {

Nanos IdleDetector::looked(Look look, Nanos now, bool samePeriod) {
    Site& site = sites_[static_cast<std::size_t>(look)];
    const Nanos period = now - site.at;
    if (site.activity != activity_ || period <= 0) {
        site.streak = 0;
        site.period = -1;
    } else if (samePeriod && period != site.period) {
        site.streak = 1;  // a turn of a steady loop, but the first one of this length
        site.period = period;
    } else {
        ++site.streak;
        site.period = period;
    }
    site.at = now;
    site.activity = activity_;
    return site.streak >= POLLS_BEFORE_IDLE ? site.period : 0;
}

void IdleDetector::skipped(Nanos by) {
    for (Site& site : sites_) site.at += by;
}

}  // namespace vantor
