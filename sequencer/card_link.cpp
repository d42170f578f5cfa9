/*
 * Notices go through cardLink.writeAtCursor, which must be set before either function is called.
 */
#include "card_link.h"

#include <cstdio>

CardLink cardLink;

void report_unknown(const char* text, std::uint8_t value) {
    char line[64];
    std::snprintf(line, sizeof line, "%s%d", text, value);
    cardLink.writeAtCursor(line);
}

void ring_bell() { cardLink.writeAtCursor("\a"); }
