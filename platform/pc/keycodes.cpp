/*
 * Turns characters and scripted key names into BIOS key words, with no state kept between calls.
 * for_char does the basic lookup: fixed words for space and the control keys, then a search of the
 * key table. alt_letter borrows the scan code from its result, and by_name tries the named keys, F
 * keys and Alt- names before passing a single character to for_char. Whatever none of them knows
 * comes back as nullopt.
 */
#include "pc/keycodes.h"

#include <array>
#include <cctype>
#include <utility>

namespace vantor::keys {

namespace {

// Scan codes of the main keyboard, unshifted and shifted characters on the same key.
struct KeyCap {
    std::uint8_t scan;
    char plain;
    char shifted;
};
// The size must match the rows: a spare zero-filled row would make for_char('\0') find a key.
constexpr std::array<KeyCap, 47> KEY_CAPS{{
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},
}};

}  // namespace

std::optional<std::uint16_t> for_char(char c) {
    switch (c) {
    case ' ': return SPACE;
    case '\r':
    case '\n': return ENTER;
    case '\t': return TAB;
    case '\b':
    case 0x7F: return BACKSPACE;
    case 0x1B: return ESC;
    default: break;
    }
    for (const KeyCap& k : KEY_CAPS) {
        // The low byte is the character itself, so 'a' gives 0x1E61 and 'A' 0x1E41 from one row.
        if (c == k.plain || c == k.shifted) return word(k.scan, static_cast<std::uint8_t>(c));
    }
    return std::nullopt;
}

std::optional<std::uint16_t> alt_letter(char letter) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (lower < 'a' || lower > 'z') return std::nullopt;
    // Every letter a to z has a row, so the lookup can't come back empty here; 'Q' finds 0x1071
    // and becomes 0x1000.
    const auto key = for_char(lower);
    return word(static_cast<std::uint8_t>(*key >> 8), 0);
}

std::optional<std::uint16_t> by_name(std::string_view name) {
    static constexpr std::pair<std::string_view, std::uint16_t> NAMED[] = {
        {"Esc", ESC},
        {"Enter", ENTER},
        {"Space", SPACE},
        {"Tab", TAB},
        {"Backspace", BACKSPACE},
        {"Up", UP},
        {"Down", DOWN},
        {"Left", LEFT},
        {"Right", RIGHT},
        {"Home", HOME},
        {"End", END},
        {"PgUp", PGUP},
        {"PgDn", PGDN},
        {"Ins", INS},
        {"Del", DEL},
        {"KP+", KP_PLUS},
        {"KP-", KP_MINUS},
    };
    for (const auto& [n, key] : NAMED)
        if (name == n) return key;
    // "F10" reads as 10 and gives scan code 0x44; "F0" and "F11" end as nullopt. A bare "F" is too
    // short for this branch and is looked up as a letter below.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 10) return function_key(n);
        return std::nullopt;
    }
    if (name.size() == 5 && name.substr(0, 4) == "Alt-") return alt_letter(name[4]);
    if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F) return for_char(name[0]);
    return std::nullopt;
}

}  // namespace vantor::keys
