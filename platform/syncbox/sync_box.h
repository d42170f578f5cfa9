// The emulated sync box on a card's MIDI jacks: the card's MIDI OUT is its MIDI IN, and what
// it answers goes to the card's MIDI IN, at wire speed, a short while after the request.
// It keeps its memory between runs in a file of its own when given one.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>

#include "machine/machine_part.h"
#include "machine/midi_wire.h"
#include "machine/scheduler.h"
#include "syncbox/sync_box_logic.h"

namespace vantor {

class SyncBox final : public MachinePart, public MidiByteSink {
public:
    // From the dump request's last byte to the reply's first: the box's own processing time.
    static constexpr Nanos REPLY_DELAY = 20 * NS_PER_MS;

    // `memoryFile` empty: the box starts from the factory and keeps nothing. Otherwise the
    // memory is read from it (a missing file is a box fresh from the factory) and written
    // back whole after every change. Problems with the file are one line each on stderr.
    SyncBox(Scheduler& scheduler, MidiByteSink& cardIn, std::filesystem::path memoryFile);

    void midi_byte(std::uint8_t byte, Nanos start) override;  // the card's MIDI OUT

    [[nodiscard]] const syncbox::Memory& memory() const { return memory_; }

private:
    void load();
    void save();
    void send_reply(Nanos lastRequestByte);
    void on_send(Nanos due);

    MidiByteSink& cardIn_;
    std::filesystem::path file_;
    syncbox::Memory memory_;
    syncbox::MessageFramer framer_;
    std::deque<std::pair<std::uint8_t, Nanos>> outgoing_;  // bytes and when each starts
    Nanos lineFree_ = 0;  // when the box's MIDI OUT can start its next byte
    Timer sender_;
};

// The default place for a real run's box memory: $XDG_STATE_HOME/vantor/syncbox.txt, else
// ~/.local/state/vantor/syncbox.txt; empty when neither can be found.
std::filesystem::path default_syncbox_file();

}  // namespace vantor
