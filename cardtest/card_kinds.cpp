/*
 * Turns values read elsewhere into answers: version and revision numbers into a card kind,
 * command-line text into a base address, interrupt masks into report fields. Nothing here keeps
 * state or touches hardware, so a result depends on the arguments alone. The probe calls
 * needs_revision first, then passes both numbers to identify_card, and card_name words the
 * outcome.
 */
#include "card_kinds.h"

namespace {
constexpr int ROLAND_VERSION = 0x15;
constexpr int VANTOR_FIRST_REVISION = 0x10;
constexpr int MUSIC_QUEST_VERSION = 0x20;
constexpr int CMS_FIRST_VERSION = 0x30;
constexpr unsigned LAST_BASE = 0xFFFE;  // base + 1 must still be a port
}  // namespace

bool needs_revision(int version) { return version == ROLAND_VERSION; }

bool is_vantor_revision(int revision) { return revision >= VANTOR_FIRST_REVISION; }

CardKind identify_card(int version, int revision) {
    // The revision counts for this version only, so the probe may pass 0 for the others. With
    // 0x15, revision 0x0F gives roland and 0x10 gives vantor.
    if (version == ROLAND_VERSION)
        return is_vantor_revision(revision) ? CardKind::vantor : CardKind::roland;
    if (version == MUSIC_QUEST_VERSION) return CardKind::musicQuest;
    if (version >= CMS_FIRST_VERSION) return CardKind::cms;
    return CardKind::unknown;
}

const char* card_name(CardKind kind) {
    switch (kind) {
    case CardKind::roland: return "Roland MPU interface";
    case CardKind::vantor: return "ARVELIN VANTOR card";
    case CardKind::musicQuest: return "Music Quest card";
    case CardKind::cms: return "CMS card";
    case CardKind::unknown: break;
    }
    return nullptr;
}

std::uint16_t parse_address(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    unsigned long value = 0;
    bool anyDigit = false;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        anyDigit = true;
        // "330" grows as 3, 0x33, 0x330; "10000" passes the limit at its fifth digit and returns
        // 0.
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > LAST_BASE) return 0;  // also stops the sum from growing without bound
    }
    return anyDigit ? static_cast<std::uint16_t>(value) : 0;
}

IrqFields irq_report_fields(std::uint8_t masterMask, std::uint8_t slaveMask, bool hasSlave) {
    static constexpr const char* NAMES[6] = {"2", "3", "4", "5", "6", "7"};
    IrqFields fields{};
    for (int line = 2; line <= 7; ++line) {
        bool masked = (masterMask & (1u << line)) != 0;
        // A master mask of 0xB8 has bits 2 and 6 clear, giving 2 . . . 6 and a final dot.
        fields[line - 2] = masked ? "." : NAMES[line - 2];
    }
    if (hasSlave) fields[0] = (slaveMask & 0x02) != 0 ? "." : "2/9";
    return fields;
}
