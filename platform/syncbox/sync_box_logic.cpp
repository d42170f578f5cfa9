#include "syncbox/sync_box_logic.h"

#include <cctype>
#include <cstdio>

namespace vantor::syncbox {

namespace {

constexpr std::uint8_t SYSEX_START = 0xF0;
constexpr std::uint8_t SYSEX_END = 0xF7;
constexpr std::uint8_t FIRST_REAL_TIME = 0xF8;

// Universal real-time user bits (device 00 or all), F0 7F dd 01 02 u1..u9 F7.
bool is_user_bits(const Bytes& m) {
    return m.size() == 15 && m[1] == 0x7F && (m[2] == 0x00 || m[2] == 0x7F) && m[3] == 0x01 &&
           m[4] == 0x02;
}
// The box's time code offset, F0 7E dd 04 00 00 hr mn sc fr 00 00 00 F7.
bool is_offset(const Bytes& m) {
    return m.size() == 14 && m[1] == 0x7E && m[3] == 0x04 && m[4] == 0x00 && m[5] == 0x00;
}
// System stop, F0 7E dd 04 04 00 F7.
bool is_stop(const Bytes& m) {
    return m.size() == 7 && m[1] == 0x7E && m[3] == 0x04 && m[4] == 0x04 && m[5] == 0x00;
}
bool is_ours(const Bytes& m, std::uint8_t kind) {
    return m.size() >= 6 && m[1] == 0x00 && m[2] == 0x00 && m[3] == 0x2F && m[4] == kind;
}
// A tempo map: the head, whole entries and the end entry.
bool is_tempo_map(const Bytes& m) {
    return is_ours(m, 0x02) && m.size() >= 14 && (m.size() - 14) % 4 == 0;
}
bool is_dump_request(const Bytes& m) { return is_ours(m, 0x01) && m.size() == 6; }
// Data bytes only between the F0 and the F7: what the framer gives, so what MIDI can carry.
bool only_data_inside(const Bytes& m) {
    for (std::size_t i = 1; i + 1 < m.size(); ++i)
        if ((m[i] & 0x80) != 0) return false;
    return true;
}

void append_line(std::string& text, const Bytes& message) {
    char hex[4];
    for (std::size_t i = 0; i < message.size(); ++i) {
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", message[i]);
        text += hex;
    }
    text += '\n';
}

}  // namespace

Bytes factory_tempo_map() {
    return {0xF0, 0x00, 0x00, 0x2F, 0x02, 0x20, 0x00, 0x1E, 0x60,
            0x00, 0x00, 0x00, 0x08, 0x07, 0x7F, 0x7F, 0x0B, 0xF7};
}

std::optional<Bytes> MessageFramer::take(std::uint8_t byte) {
    if (byte >= FIRST_REAL_TIME) return std::nullopt;
    if (byte == SYSEX_START) {
        message_.assign(1, byte);
        inMessage_ = true;
        tooLong_ = false;
        return std::nullopt;
    }
    if (!inMessage_) return std::nullopt;
    if ((byte & 0x80) != 0 && byte != SYSEX_END) {
        inMessage_ = false;  // a status byte cut the message off
        return std::nullopt;
    }
    if (message_.size() == MESSAGE_CAPACITY) tooLong_ = true;
    if (!tooLong_) message_.push_back(byte);
    if (byte != SYSEX_END) return std::nullopt;
    inMessage_ = false;
    if (tooLong_) return std::nullopt;
    return message_;
}

Taken apply_message(Memory& memory, const Bytes& m) {
    if (m.size() < 2 || m.front() != SYSEX_START || m.back() != SYSEX_END) return Taken::nothing;
    if (is_user_bits(m)) {
        memory.userBits = m;
        return Taken::stored;
    }
    if (is_offset(m)) {
        memory.offset = m;
        memory.writing = true;
        return Taken::stored;
    }
    if (is_stop(m)) {
        memory.writing = false;
        return Taken::stored;
    }
    if (is_tempo_map(m)) {
        memory.tempoMap = m;
        return Taken::stored;
    }
    if (is_dump_request(m)) return Taken::dumpWanted;
    return Taken::nothing;
}

std::string memory_text(const Memory& memory) {
    std::string text =
        "# The emulated sync box's memory: one System Exclusive message a line, in hexadecimal\n";
    if (!memory.userBits.empty()) append_line(text, memory.userBits);
    if (!memory.offset.empty()) append_line(text, memory.offset);
    append_line(text, memory.tempoMap);
    return text;
}

void parse_memory_text(std::string_view text, Memory& memory, std::vector<int>& badLines) {
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        Bytes message;
        bool good = true;
        std::size_t i = 0;
        while (good && i < line.size()) {
            if (std::isspace(static_cast<unsigned char>(line[i]))) {
                ++i;
                continue;
            }
            if (i + 1 >= line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                !std::isxdigit(static_cast<unsigned char>(line[i + 1])) ||
                (i + 2 < line.size() && !std::isspace(static_cast<unsigned char>(line[i + 2])))) {
                good = false;
                break;
            }
            message.push_back(
                static_cast<std::uint8_t>(std::stoi(std::string(line.substr(i, 2)), nullptr, 16)));
            i += 2;
        }
        if (good && message.empty()) continue;
        // A line is one whole message that the box keeps, as it could have come over MIDI; a
        // dump request or a stop is no memory.
        Memory trial = memory;
        if (!good || message.size() > MESSAGE_CAPACITY || !only_data_inside(message) ||
            apply_message(trial, message) != Taken::stored || is_stop(message)) {
            badLines.push_back(lineNumber);
            continue;
        }
        trial.writing = false;
        memory = trial;
    }
}

}  // namespace vantor::syncbox
