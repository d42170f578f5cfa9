// Code page 437, the PC's character set, as Unicode.
#pragma once
#include <cstdint>
#include <string>

namespace vantor {

char32_t cp437_to_unicode(std::uint8_t c);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t codePoint);

}  // namespace vantor
