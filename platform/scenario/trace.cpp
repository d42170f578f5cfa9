#include "scenario/trace.h"

#include <cstdio>

#include "pc/cp437.h"

namespace vantor {

std::string format_ms(Nanos t) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(t / NS_PER_MS),
                  static_cast<long long>((t % NS_PER_MS) / NS_PER_US));
    return text;
}

CardTrace::CardTrace(Machine& machine, const std::filesystem::path& file)
    : machine_(machine), out_(file) {}

void CardTrace::line(Nanos at, const char* what, int value) {
    machine_.note_activity();
    out_ << format_ms(at) << ' ' << what;
    if (value >= 0) {
        char hex[12];
        std::snprintf(hex, sizeof hex, " %02X", value);
        out_ << hex;
    }
    out_ << '\n';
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
        if (!burst_.empty()) out_ << burst_ << '\n';
        burst_ = format_ms(start);
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", byte);
    burst_ += hex;
    lastStart_ = start;
}

void MidiOutTrace::shutdown() {
    if (!burst_.empty()) out_ << burst_ << '\n';
    burst_.clear();
    out_.flush();
}

MetronomeTrace::MetronomeTrace(const std::filesystem::path& file) : out_(file) {}

void MetronomeTrace::metronome_click(bool accent, Nanos at) {
    out_ << format_ms(at) << (accent ? " accent\n" : " click\n");
}

void write_screen(const std::filesystem::path& dir, int n,
                  const std::array<std::uint16_t, 2000>& cells) {
    write_screen(dir, std::to_string(n), cells);
}

void write_screen(const std::filesystem::path& dir, const std::string& name,
                  const std::array<std::uint16_t, 2000>& cells) {
    std::ofstream text(dir / ("screen-" + name + ".txt"));
    std::ofstream attr(dir / ("screen-" + name + ".attr"));
    for (int row = 0; row < 25; ++row) {
        std::string line;
        std::string attrs;
        for (int col = 0; col < 80; ++col) {
            const std::uint16_t cell = cells[static_cast<std::size_t>(row * 80 + col)];
            append_utf8(line, cp437_to_unicode(static_cast<std::uint8_t>(cell & 0xFF)));
            char hex[4];
            std::snprintf(hex, sizeof hex, col ? " %02X" : "%02X", cell >> 8);
            attrs += hex;
        }
        text << line << '\n';
        attr << attrs << '\n';
    }
}

}  // namespace vantor
