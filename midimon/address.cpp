/*
 * Builds a port number from hexadecimal text digit by digit, storing it only once the whole text
 * has passed.
 */
#include "address.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr unsigned LAST_BASE_PORT = 0xFFFE;

}  // namespace

bool parse_port_address(const char* text, std::uint16_t* port) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    // Catches a bare "0x" as well as empty text.
    if (*text == '\0') return false;
    unsigned value = 0;
    for (; *text != '\0'; ++text) {
        const int digit = hex_digit(*text);
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
        // Checked after each digit, so a long text cannot overflow `value`: "10000" stops at
        // 65536.
        if (value > LAST_BASE_PORT) return false;
    }
    *port = static_cast<std::uint16_t>(value);
    return true;
}
