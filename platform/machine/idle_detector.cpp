/*
 * Shifts stored poll times with a clock jump, so measured periods stay one turn long.
 */
#include "machine/idle_detector.h"

namespace vantor {

void IdleDetector::skipped(Nanos by) {
    for (Site& site : sites_) site.at += by;
}

}  // namespace vantor
