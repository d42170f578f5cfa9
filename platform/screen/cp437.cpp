#include "screen/cp437.h"

namespace vantor {

int unicode_to_cp437(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
    // Blanks have two codes besides the space (0x00 and 0xFF); the space is found above, and
    // a typed no-break space gives 0xFF.
    for (int code = 1; code < 256; ++code) {
        if (code >= 0x20 && code < 0x7F) continue;
        if (cp437_to_unicode(static_cast<std::uint8_t>(code)) == codePoint) return code;
    }
    return -1;
}

}  // namespace vantor
