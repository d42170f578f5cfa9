// The host's monotonic clock, the one every host-side time stamp in the platform is taken on
// (machine pacing, host MIDI arrival and send times, child-process waits).
#pragma once
#include <ctime>

#include "pc/time.h"

namespace vantor {

// CLOCK_MONOTONIC in nanoseconds.
inline Nanos monotonic_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * NS_PER_S + ts.tv_nsec;
}

}  // namespace vantor
