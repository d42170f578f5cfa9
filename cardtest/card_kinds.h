// Telling the MPU-401-compatible cards apart by their version and revision answers, reading
// the address argument, and the interrupts-in-use report. Pure rules, no ports touched.
#pragma once
#include <array>
#include <cstdint>

enum class CardKind {
    unknown,
    roland,
    vantor,
    musicQuest,
    cms
};

// Only a version of 0x15 needs the revision: Roland's own interface and the VANTOR both
// answer 0x15, and the VANTOR alone answers a revision of 0x10 or above.
bool needs_revision(int version);
CardKind identify_card(int version, int revision);
// Whether a revision answer (or -1 for none) is the VANTOR's: the same rule that tells it from
// Roland's interface when both answer version 0x15.
bool is_vantor_revision(int revision);
const char* card_name(CardKind kind);  // as the Found line shows it; nullptr for unknown

// The first command-line argument: leading hexadecimal digits (an optional 0x is allowed),
// anything after them ignored. Not a number, or no port pair that fits below 0xFFFF, reads
// as 0, which means "search".
std::uint16_t parse_address(const char* text);

// The six fields of the interrupts-in-use report for IRQ 2, 3, 4, 5, 6, 7: the line's number
// when its mask bit is clear, "." when set. On an AT, IRQ 2 is the cascade and the card's
// line 2 arrives as IRQ 9, so that field follows the slave's bit 1 and reads "2/9".
using IrqFields = std::array<const char*, 6>;
IrqFields irq_report_fields(std::uint8_t masterMask, std::uint8_t slaveMask, bool hasSlave);
