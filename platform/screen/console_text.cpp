/*
 * Converts teletype bytes one at a time with no state kept between calls, so text may be split
 * anywhere.
 */
#include "screen/console_text.h"

#include <cstdint>

#include "pc/cp437.h"

namespace vantor {

std::string console_text(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        const auto code = static_cast<std::uint8_t>(c);
        switch (code) {
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0D: out += c; break;
        default:
            // 0x7F fails this test, so it goes out as a glyph.
            if (code >= 0x20 && code < 0x7F)
                out += c;
            else
                append_utf8(out, cp437_to_unicode(code));
        }
    }
    return out;
}

// console_write compares whole texts with this result, so send it alone.
std::string_view console_clear_text(bool terminal) { return terminal ? "\033[H\033[2J" : "\n"; }

}  // namespace vantor
