// What the sequencer's tests read from a scripted run beyond the trace reader's values: its
// commands to the card and MIDI OUT as single messages.
#pragma once
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"
#include "scenario/testing/trace_reader.h"

namespace seqtest {

using vantor::testing::card_exchanges;
using vantor::testing::CardExchange;
using vantor::testing::midi_bytes;
using vantor::testing::midi_out;
using vantor::testing::Screen;

// The commands in order, as hex bytes.
inline std::vector<int> commands(const std::vector<CardExchange>& lines) {
    std::vector<int> out;
    for (const auto& l : lines)
        if (l.what == "cmd") out.push_back(l.value);
    return out;
}

// Time of the n-th (from 0) command `value`; -1 when there is none.
inline double command_time(const std::vector<CardExchange>& lines, int value, int n = 0) {
    for (const auto& l : lines)
        if (l.what == "cmd" && l.value == value && n-- == 0) return l.ms;
    return -1;
}

// MIDI OUT as single messages with the time of their first byte (bursts split by status).
struct MidiMessage {
    double ms = 0;
    std::vector<int> bytes;
};

inline std::vector<MidiMessage> midi_messages(const vantor::testing::ScenarioResult& run) {
    std::vector<MidiMessage> out;
    for (const auto& b : midi_bytes(midi_out(run))) {
        if (b.value >= 0x80 || out.empty())
            out.push_back({b.ms, {b.value}});
        else
            out.back().bytes.push_back(b.value);
    }
    return out;
}

}  // namespace seqtest
