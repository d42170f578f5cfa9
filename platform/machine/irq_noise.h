// Another device on an interrupt line that interrupts with nothing for the card's handler
// (a sound card sharing the line, say): it pulses the line at a fixed period.
#pragma once
#include "machine/machine.h"
#include "machine/scheduler.h"
#include "pc/pic.h"

namespace vantor {

class IrqNoise final : public MachinePart {
public:
    IrqNoise(Scheduler& scheduler, IrqLine line, Nanos period);

private:
    // Held long enough that a program polling its ports takes it before it drops.
    static constexpr Nanos PULSE = 1 * NS_PER_MS;
    IrqLine line_;
    Nanos period_;
    Timer raise_;
    Timer lower_;
};

}  // namespace vantor
