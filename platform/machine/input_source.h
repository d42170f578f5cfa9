// What feeds the machine from outside its thread (host MIDI input), as the machine sees it.
#pragma once
#include <limits>

#include "pc/time.h"

namespace vantor {

// Something outside the machine thread that feeds it (host MIDI input): drained at every
// platform call; it must be cheap when empty (an atomic load).
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void drain(Nanos now) = 0;
    // False while nothing can come (no one is connected to the host port): the machine may
    // then run further ahead of the wall clock, waking the host less often.
    [[nodiscard]] virtual bool may_deliver() const { return true; }

    // How far the source's input is known: whatever it hands over later enters the machine at
    // `until` (machine time) or after it. `step` is how far each hand-over moves it (a JACK
    // period), 0 when it moves irregularly. A source that cannot tell says NO_HORIZON.
    static constexpr Nanos NO_HORIZON = std::numeric_limits<Nanos>::min();
    struct Horizon {
        Nanos until = NO_HORIZON;
        Nanos step = 0;
    };
    [[nodiscard]] virtual Horizon horizon() const { return {}; }
    // The machine waits at the horizon: wake it (Wakeup) when the next hand-over has moved it,
    // once. Look at horizon() again after asking, as a hand-over may have come in between.
    virtual void wake_at_next_hand_over() {}
};

}  // namespace vantor
