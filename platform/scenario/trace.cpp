/*
 * Writes the trace files of a run: card traffic, MIDI bursts, metronome sounds and text screens.
 * The trace classes turn each reported event into text that starts with a stamp from append_ms and
 * write it to a stream of their own. The card and MIDI traces also tell the machine that there was
 * activity; the metronome trace does not. MidiOutTrace holds the current burst in memory until a
 * later byte or shutdown() ends it, so the last burst reaches the file only through shutdown().
 * write_screen keeps no state and writes a complete pair of files per call.
 */
#include "scenario/trace.h"

#include <cstdio>

#include "pc/cp437.h"

namespace vantor {

namespace {

// Every line of a trace is stamped, and a busy run writes tens of thousands of them: the
// digits are made here rather than by snprintf.
void append_ms(std::string& out, Nanos t) {
    if (t < 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(t / NS_PER_MS),
                      static_cast<long long>((t % NS_PER_MS) / NS_PER_US));
        out += text;
        return;
    }
    // Filled from the end: the three decimals, the point, then the whole milliseconds.
    char text[32];
    // From here on t is not negative, so each remainder is a digit from 0 to 9. The buffer is
    // ample: a 64-bit count of nanoseconds has at most 13 digits of whole milliseconds.
    char* p = text + sizeof text;
    auto us = static_cast<int>((t % NS_PER_MS) / NS_PER_US);
    // Three rounds whatever the value, which keeps the leading zeros: 20 microseconds become
    // "020". Nanoseconds are cut off, so 12,345,678 ns ends up as "12.345".
    for (int i = 0; i < 3; ++i, us /= 10) *--p = static_cast<char>('0' + us % 10);
    *--p = '.';
    Nanos ms = t / NS_PER_MS;
    // The body runs at least once, so that a time below one millisecond still gets its "0" before
    // the point.
    do {
        *--p = static_cast<char>('0' + ms % 10);
        ms /= 10;
    } while (ms > 0);
    out.append(p, static_cast<std::size_t>(text + sizeof text - p));
}

// Two upper-case hex digits, as "%02X" writes a byte.
void append_hex(std::string& out, unsigned byte) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    // The masks keep both indexes inside the table even if more than a byte is passed.
    const char text[2] = {DIGITS[(byte >> 4) & 0x0F], DIGITS[byte & 0x0F]};
    out.append(text, 2);
}

}  // namespace

std::string format_ms(Nanos t) {
    std::string text;
    append_ms(text, t);
    return text;
}

CardTrace::CardTrace(Machine& machine, const std::filesystem::path& file)
    : machine_(machine), out_(file) {}

// A negative value means that the event has no byte, as for an ack; 0 is a real byte and is
// written as "00".
void CardTrace::line(Nanos at, const char* what, int value) {
    machine_.note_activity();
    line_.clear();
    append_ms(line_, at);
    line_ += ' ';
    line_ += what;
    if (value >= 0) {
        line_ += ' ';
        append_hex(line_, static_cast<unsigned>(value));
    }
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void CardTrace::on_command(std::uint8_t command, Nanos at) { line(at, "cmd", command); }
void CardTrace::on_ack(Nanos at) { line(at, "ack", -1); }
void CardTrace::on_put(std::uint8_t data, Nanos at) { line(at, "put", data); }
void CardTrace::on_get(std::uint8_t data, Nanos at) { line(at, "get", data); }

MidiOutTrace::MidiOutTrace(Machine& machine, const std::filesystem::path& file)
    : machine_(machine), out_(file) {}

void MidiOutTrace::midi_byte(std::uint8_t byte, Nanos start) {
    machine_.note_activity();
    // A byte that starts as the previous one ends belongs to the same burst.
    if (lastStart_ < 0 || start > lastStart_ + MIDI_BYTE_TIME) {
        // Nothing is held yet when the first byte arrives, so no empty line is written.
        if (!burst_.empty()) {
            burst_ += '\n';
            out_.write(burst_.data(), static_cast<std::streamsize>(burst_.size()));
        }
        burst_.clear();
        append_ms(burst_, start);
    }
    burst_ += ' ';
    append_hex(burst_, byte);
    lastStart_ = start;
}

// No later byte comes to push out the last burst, so it is written here. Clearing it keeps a
// second call from writing it again.
void MidiOutTrace::shutdown() {
    if (!burst_.empty()) out_ << burst_ << '\n';
    burst_.clear();
    out_.flush();
}

MetronomeTrace::MetronomeTrace(const std::filesystem::path& file) : out_(file) {}

void MetronomeTrace::metronome_click(bool accent, Nanos at) {
    std::string line;
    append_ms(line, at);
    line += accent ? " accent\n" : " click\n";
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void write_screen(const std::filesystem::path& dir, int n,
                  const std::array<std::uint16_t, 2000>& cells) {
    write_screen(dir, std::to_string(n), cells);
}

void write_screen(const std::filesystem::path& dir, const std::string& name,
                  const std::array<std::uint16_t, 2000>& cells) {
    // The folder must exist already: opening a stream does not create it.
    std::ofstream text(dir / ("screen-" + name + ".txt"));
    std::ofstream attr(dir / ("screen-" + name + ".attr"));
    for (int row = 0; row < 25; ++row) {
        std::string line;
        std::string attrs;
        for (int col = 0; col < 80; ++col) {
            const std::uint16_t cell = cells[static_cast<std::size_t>(row * 80 + col)];
            append_utf8(line, cp437_to_unicode(static_cast<std::uint8_t>(cell & 0xFF)));
            if (col) attrs += ' ';
            // The high byte is the attribute: cell 0x1E20 adds a blank to the text and "1E" to the
            // attributes.
            append_hex(attrs, cell >> 8);
        }
        text << line << '\n';
        attr << attrs << '\n';
    }
}

}  // namespace vantor
