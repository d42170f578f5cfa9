// The front end of a scripted run: keys, MIDI input and screen dumps at their virtual times.
// No terminal is touched.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>

#include "machine/frontend.h"
#include "machine/midi_wire.h"
#include "scenario/script.h"

namespace vantor {

class ScriptFrontend final : public Frontend {
public:
    // `cardInputs`: each card's MIDI IN by port; `firstCard` is where plain `midi` goes.
    ScriptFrontend(Script script, std::filesystem::path traceDir,
                   std::map<std::uint16_t, MidiByteSink*> cardInputs, std::uint16_t firstCard);

    void start(Machine& machine) override { machine_ = &machine; }
    // The screen and the cursor as the program left them: screen-end.txt, .attr, cursor-end.txt.
    void stop() override;
    void poll(Nanos now) override;
    [[nodiscard]] Nanos next_due() const override;
    [[nodiscard]] int input_fd() const override { return -1; }
    void refresh(bool) override {}
    [[nodiscard]] bool exhausted() const override;

private:
    struct WireByte {
        Nanos start;
        std::uint8_t byte;
        MidiByteSink* sink;
    };
    void deliver(const ScriptEvent& event);

    Script script_;
    std::filesystem::path traceDir_;
    std::map<std::uint16_t, MidiByteSink*> cardInputs_;
    std::uint16_t firstCard_;
    Machine* machine_ = nullptr;
    std::size_t nextEvent_ = 0;
    std::deque<std::uint16_t> pendingKeys_;    // typed keys waiting for room in the BIOS buffer
    std::deque<WireByte> wire_;                // MIDI bytes waiting for their start time
    std::map<MidiByteSink*, Nanos> wireFree_;  // when each MIDI IN line is free again
    int screens_ = 0;
    bool polling_ = false;
    bool endWritten_ = false;
};

}  // namespace vantor
