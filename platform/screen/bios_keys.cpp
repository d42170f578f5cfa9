#include "screen/bios_keys.h"

namespace vantor {

namespace {

bool in_function_range(int n) { return n >= 1 && n <= 10; }

std::uint16_t shifted_function(int n, int firstScan) {
    return in_function_range(n) ? keys::word(static_cast<std::uint8_t>(firstScan + n - 1), 0) : 0;
}

}  // namespace

std::uint16_t shift_function_key(int n) { return shifted_function(n, 0x54); }
std::uint16_t ctrl_function_key(int n) { return shifted_function(n, 0x5E); }
std::uint16_t alt_function_key(int n) { return shifted_function(n, 0x68); }

std::uint16_t terminal_key_word(std::uint8_t byte) {
    if (byte == '+') return keys::KP_PLUS;
    if (byte == '-') return keys::KP_MINUS;
    if (byte == 0x0A || byte == 0x0D)
        return keys::ENTER;  // a terminal may send Enter as a line feed
    if (byte >= 0x01 && byte <= 0x1A && byte != 0x08 && byte != 0x09) {
        // Ctrl with a letter: the letter's scan code and the control code.
        const auto letter = keys::for_char(static_cast<char>('a' + byte - 1));
        return keys::word(static_cast<std::uint8_t>(*letter >> 8), byte);
    }
    if (const auto key = keys::for_char(static_cast<char>(byte))) return *key;
    return 0;
}

std::uint16_t alt_key_word(std::uint8_t character) {
    if (const auto key = keys::alt_letter(static_cast<char>(character))) return *key;
    // Alt with the top row has codes of its own: 1-9, 0, -, = are 0x78-0x83.
    if (character >= '1' && character <= '9')
        return keys::word(static_cast<std::uint8_t>(0x78 + character - '1'), 0);
    if (character == '0') return keys::word(0x81, 0);
    if (character == '-') return keys::word(0x82, 0);
    if (character == '=') return keys::word(0x83, 0);
    return 0;
}

}  // namespace vantor
