// The trace of a scripted run: what the program sent to the first card, what left its MIDI
// OUT, the metronome's sounds and the screens, as the files of the scenario format.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/machine.h"
#include "machine/midi_wire.h"

namespace vantor {

// "12.345": machine time in milliseconds with three decimals.
std::string format_ms(Nanos t);

class CardTrace final : public CardObserver, public MachinePart {
public:
    CardTrace(Machine& machine, const std::filesystem::path& file);
    void on_command(std::uint8_t command, Nanos at) override;
    void on_ack(Nanos at) override;
    void on_put(std::uint8_t data, Nanos at) override;
    void on_get(std::uint8_t data, Nanos at) override;
    void shutdown() override { out_.flush(); }

private:
    void line(Nanos at, const char* what, int value);
    Machine& machine_;
    std::ofstream out_;
    std::string line_;  // kept, so that a line costs no allocation
};

// One line per burst of back-to-back bytes, stamped with the start of its first byte.
class MidiOutTrace final : public MidiByteSink, public MachinePart {
public:
    MidiOutTrace(Machine& machine, const std::filesystem::path& file);
    void midi_byte(std::uint8_t byte, Nanos start) override;
    void shutdown() override;

private:
    Machine& machine_;
    std::ofstream out_;
    std::string burst_;
    Nanos lastStart_ = -1;
};

class MetronomeTrace final : public MetronomeSink, public MachinePart {
public:
    explicit MetronomeTrace(const std::filesystem::path& file);
    void metronome_click(bool accent, Nanos at) override;
    void shutdown() override { out_.flush(); }

private:
    std::ofstream out_;
};

// Without a trace folder: only notes that the card and its MIDI OUT are busy, which keeps a
// scripted run whose script is over alive while the program still works with the card.
class ActivityWatch final : public CardObserver, public MidiByteSink, public MachinePart {
public:
    explicit ActivityWatch(Machine& machine) : machine_(machine) {}
    void on_command(std::uint8_t, Nanos) override { machine_.note_activity(); }
    void on_ack(Nanos) override { machine_.note_activity(); }
    void on_put(std::uint8_t, Nanos) override { machine_.note_activity(); }
    void on_get(std::uint8_t, Nanos) override { machine_.note_activity(); }
    void midi_byte(std::uint8_t, Nanos) override { machine_.note_activity(); }

private:
    Machine& machine_;
};

// screen-N.txt (25 lines of 80 characters, code page 437 as UTF-8) and screen-N.attr.
void write_screen(const std::filesystem::path& dir, int n,
                  const std::array<std::uint16_t, 2000>& cells);
// The same under another name: screen-NAME.txt and screen-NAME.attr.
void write_screen(const std::filesystem::path& dir, const std::string& name,
                  const std::array<std::uint16_t, 2000>& cells);

}  // namespace vantor
