// Code page 437 the other way round: the code whose glyph a Unicode character is, for
// characters typed at a UTF-8 terminal. (Code to glyph is pc/cp437.h.)
#pragma once
#include <cstdint>
#include <string>

#include "pc/cp437.h"

namespace vantor {

// The code whose glyph is `codePoint`, or -1 when code page 437 has none. ASCII maps to itself.
int unicode_to_cp437(char32_t codePoint);

inline std::string cp437_to_utf8(std::uint8_t code) {
    std::string out;
    append_utf8(out, cp437_to_unicode(code));
    return out;
}

}  // namespace vantor
