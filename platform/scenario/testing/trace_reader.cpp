/*
 * Parses trace text into times, byte values and screen cells. Times are read as decimals and bytes
 * as hexadecimal through std::stoi, which throws on a word that does not begin with a number. Most
 * readers go line by line through lines_of, while read_metronome takes words straight from the
 * text. Screens are decoded to one element per character, so that the accessors can turn a column
 * into an index.
 */
#include "scenario/testing/trace_reader.h"

#include <cstdio>
#include <sstream>

namespace vantor::testing {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line end adds no empty line: "a\nb\n" gives two lines, but "a\n\nb" gives three.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string CardExchange::hex() const {
    if (value < 0) return {};
    char text[12];
    // At least two digits, so 10 becomes "0A" as in the trace.
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string CardExchange::text() const { return value < 0 ? what : what + ' ' + hex(); }

std::vector<CardExchange> read_card(const std::string& text) {
    std::vector<CardExchange> exchanges;
    for (const std::string& line : lines_of(text)) {
        std::istringstream words(line);
        CardExchange e;
        std::string hex;
        words >> e.ms >> e.what >> hex;
        // An ack line has no third word, so its value stays -1; "12.5 put 3F" gives 63.
        if (!hex.empty()) e.value = std::stoi(hex, nullptr, 16);
        exchanges.push_back(e);
    }
    return exchanges;
}

std::vector<CardExchange> card_exchanges(const ScenarioResult& run) {
    return read_card(run.trace("card.txt"));
}

std::vector<MidiBurst> read_midi_out(const std::string& text) {
    std::vector<MidiBurst> bursts;
    for (const std::string& line : lines_of(text)) {
        std::istringstream words(line);
        MidiBurst b;
        words >> b.ms;
        // The words after the time are the bytes, until the line runs out.
        for (std::string hex; words >> hex;) b.bytes.push_back(std::stoi(hex, nullptr, 16));
        bursts.push_back(b);
    }
    return bursts;
}

std::vector<MidiBurst> midi_out(const ScenarioResult& run) {
    return read_midi_out(run.trace("midi-out.txt"));
}

std::vector<MidiByte> midi_bytes(const std::vector<MidiBurst>& bursts) {
    std::vector<MidiByte> bytes;
    // Each time is computed from the burst's start rather than from the previous byte, so rounding
    // does not build up: the third byte of a burst at 100 ms is at 100 + 2 * 0.32 = 100.64 ms.
    for (const MidiBurst& b : bursts)
        for (std::size_t i = 0; i < b.bytes.size(); ++i)
            bytes.push_back({b.ms + MIDI_BYTE_MS * static_cast<double>(i), b.bytes[i]});
    return bytes;
}

std::vector<int> midi_values(const std::vector<MidiBurst>& bursts) {
    std::vector<int> values;
    for (const MidiBurst& b : bursts) values.insert(values.end(), b.bytes.begin(), b.bytes.end());
    return values;
}

// Reads pairs of time and kind without regard to line ends and stops at the first pair that does
// not parse. A kind other than "accent" counts as unaccented.
std::vector<Click> read_metronome(const std::string& text) {
    std::vector<Click> out;
    std::istringstream in(text);
    double ms;
    std::string kind;
    while (in >> ms >> kind) out.push_back({ms, kind == "accent"});
    return out;
}

std::vector<Click> clicks(const ScenarioResult& run) {
    return read_metronome(run.trace("metronome.txt"));
}

// Expects well-formed UTF-8 and validates nothing. The lead byte tells how many bytes follow, and
// each adds six bits: E2 96 88 starts as 2, becomes 0x96 and then 0x2588.
std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1F)
                      : extra == 2 ? (c & 0x0F)
                                   : (c & 0x07);
        // The bound on s.size() keeps a sequence cut off at the end of the text from reading past
        // it.
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

Screen::Screen(const std::string& text, const std::string& attributes) {
    for (const std::string& line : lines_of(text)) rows.push_back(decode_utf8(line));
    for (const std::string& line : lines_of(attributes)) {
        std::istringstream cells(line);
        std::vector<int> row;
        for (std::string hex; cells >> hex;) row.push_back(std::stoi(hex, nullptr, 16));
        attrs.push_back(row);
    }
}

Screen::Screen(const ScenarioResult& run, int n) : Screen(run.screen(n), run.attributes(n)) {}

// A row outside the screen throws std::out_of_range, as row 0 wraps to a huge index. A column
// beyond the end of the row throws too, but a count that runs past the end just gives fewer
// characters.
std::u32string Screen::text(int column, int row, int count) const {
    return rows.at(static_cast<std::size_t>(row - 1))
        .substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
}

std::string Screen::ascii(int column, int row, int count) const {
    std::string out;
    // One char per cell, so positions in the result still match the columns.
    for (char32_t c : text(column, row, count)) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

int Screen::attr(int column, int row) const {
    return attrs.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

}  // namespace vantor::testing
