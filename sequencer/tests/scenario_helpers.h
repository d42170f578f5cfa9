// Reading the traces of a scripted sequencer run: the screen as characters and attributes,
// the exchange with the card and MIDI OUT.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"

namespace seqtest {

inline std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1F)
                      : extra == 2 ? (c & 0x0F)
                                   : (c & 0x07);
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// One dumped screen; columns and rows from 1, as the sequencer counts them.
struct Screen {
    std::vector<std::u32string> rows;
    std::vector<std::vector<int>> attrs;

    Screen(const vantor::testing::ScenarioResult& run, int n) {
        std::istringstream text(run.screen(n));
        for (std::string line; std::getline(text, line);) rows.push_back(decode_utf8(line));
        std::istringstream attr(run.attributes(n));
        for (std::string line; std::getline(attr, line);) {
            std::istringstream cells(line);
            std::vector<int> row;
            for (std::string hex; cells >> hex;) row.push_back(std::stoi(hex, nullptr, 16));
            attrs.push_back(row);
        }
    }
    bool complete() const { return rows.size() == 25 && attrs.size() == 25; }
    std::u32string text(int column, int row, int count) const {
        return rows.at(static_cast<std::size_t>(row - 1))
            .substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
    }
    std::string ascii(int column, int row, int count) const {
        std::string out;
        for (char32_t c : text(column, row, count)) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
    int attr(int column, int row) const {
        return attrs.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
    }
};

struct CardLine {
    double ms = 0;
    std::string what;  // cmd, ack, put, get
    int value = -1;
};

inline std::vector<CardLine> card_lines(const vantor::testing::ScenarioResult& run) {
    std::vector<CardLine> lines;
    std::istringstream in(run.trace("card.txt"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        CardLine l;
        std::string hex;
        words >> l.ms >> l.what >> hex;
        if (!hex.empty()) l.value = std::stoi(hex, nullptr, 16);
        lines.push_back(l);
    }
    return lines;
}

// The commands in order, as hex bytes.
inline std::vector<int> commands(const std::vector<CardLine>& lines) {
    std::vector<int> out;
    for (const auto& l : lines)
        if (l.what == "cmd") out.push_back(l.value);
    return out;
}

// Time of the n-th (from 0) command `value`; -1 when there is none.
inline double command_time(const std::vector<CardLine>& lines, int value, int n = 0) {
    for (const auto& l : lines)
        if (l.what == "cmd" && l.value == value && n-- == 0) return l.ms;
    return -1;
}

struct MidiBurst {
    double ms = 0;
    std::vector<int> bytes;
};

inline std::vector<MidiBurst> midi_out(const vantor::testing::ScenarioResult& run) {
    std::vector<MidiBurst> bursts;
    std::istringstream in(run.trace("midi-out.txt"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        MidiBurst b;
        words >> b.ms;
        for (std::string hex; words >> hex;) b.bytes.push_back(std::stoi(hex, nullptr, 16));
        bursts.push_back(b);
    }
    return bursts;
}

// MIDI OUT as single messages with the time of their first byte (bursts split by status).
struct MidiMessage {
    double ms = 0;
    std::vector<int> bytes;
};

inline std::vector<MidiMessage> midi_messages(const vantor::testing::ScenarioResult& run) {
    std::vector<MidiMessage> out;
    for (const auto& b : midi_out(run)) {
        for (std::size_t i = 0; i < b.bytes.size(); ++i) {
            const double at = b.ms + 0.32 * static_cast<double>(i);
            if (b.bytes[i] >= 0x80 || out.empty())
                out.push_back({at, {b.bytes[i]}});
            else
                out.back().bytes.push_back(b.bytes[i]);
        }
    }
    return out;
}

}  // namespace seqtest
