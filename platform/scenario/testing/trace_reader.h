// Reading the trace files of a scripted run back into values tests can compare: the exchange
// with the card, MIDI OUT as bursts or byte by byte, the metronome's sounds and the screens.
// Each reader takes the file's text (so it works on a run's trace or on any saved copy) and
// has an overload that takes the run itself. A missing or empty file reads as nothing.
#pragma once
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"

namespace vantor::testing {

// One line of card.txt: "MS cmd HEX", "MS ack", "MS put HEX" or "MS get HEX".
struct CardExchange {
    double ms = 0;
    std::string what;  // cmd, ack, put, get
    int value = -1;    // the byte; -1 for ack

    std::string hex() const;   // the byte as the trace writes it ("0A"); "" for ack
    std::string text() const;  // the line without its time: "cmd 3F", "ack", "get 90"
};

std::vector<CardExchange> read_card(const std::string& text);
std::vector<CardExchange> card_exchanges(const ScenarioResult& run);

// One line of midi-out.txt: a burst of back-to-back bytes and the time its first byte started.
struct MidiBurst {
    double ms = 0;
    std::vector<int> bytes;
};

std::vector<MidiBurst> read_midi_out(const std::string& text);
std::vector<MidiBurst> midi_out(const ScenarioResult& run);

// MIDI OUT one byte at a time: within a burst each byte starts one byte time (0.32 ms at
// 31250 baud) after the one before.
inline constexpr double MIDI_BYTE_MS = 0.32;
struct MidiByte {
    double ms = 0;
    int value = 0;
};

std::vector<MidiByte> midi_bytes(const std::vector<MidiBurst>& bursts);
std::vector<int> midi_values(const std::vector<MidiBurst>& bursts);  // the bytes, times dropped

// One line of metronome.txt.
struct Click {
    double ms = 0;
    bool accent = false;
};

std::vector<Click> read_metronome(const std::string& text);
std::vector<Click> clicks(const ScenarioResult& run);

// screen-N.txt and screen-N.attr: characters (code page 437 decoded from UTF-8) and
// attributes. Columns and rows count from 1, as the programs' screens are described.
struct Screen {
    std::vector<std::u32string> rows;
    std::vector<std::vector<int>> attrs;

    Screen() = default;
    Screen(const std::string& text, const std::string& attributes);
    Screen(const ScenarioResult& run, int n);  // the run's n-th screen, from 1

    bool complete() const { return rows.size() == 25 && attrs.size() == 25; }
    std::u32string text(int column, int row, int count) const;
    std::string ascii(int column, int row, int count) const;  // '?' for what is not ASCII
    int attr(int column, int row) const;
};

std::u32string decode_utf8(const std::string& s);
std::vector<std::string> lines_of(const std::string& text);  // without their line ends

}  // namespace vantor::testing
