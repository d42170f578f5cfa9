// Anything the machine owns for its lifetime (cards, MIDI endpoints, trace writers).
#pragma once

namespace vantor {

class MachinePart {
public:
    virtual ~MachinePart() = default;
    // Called at shutdown, before the parts are destroyed (flush files, stop threads).
    virtual void shutdown() {}
};

}  // namespace vantor
