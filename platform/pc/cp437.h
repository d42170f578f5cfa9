// Code page 437, the PC's character set, both ways: the glyph a code shows as a Unicode
// character (what the screen draws), and the code of a typed Unicode character.
#pragma once
#include <cstdint>
#include <string>

namespace vantor {

char32_t cp437_to_unicode(std::uint8_t c);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t codePoint);

inline std::string cp437_to_utf8(std::uint8_t code) {
    std::string out;
    append_utf8(out, cp437_to_unicode(code));
    return out;
}

// The code whose glyph is `codePoint`, or -1 when code page 437 has none. ASCII maps to itself.
int unicode_to_cp437(char32_t codePoint);

}  // namespace vantor
