/*
 * Checks the rules of card_kinds.h against tables of inputs and expected results. The loops use
 * EXPECT macros, which carry on after a failure, and print the row's inputs so that the failing
 * row can be told.
 */
#include <gtest/gtest.h>

#include <string>

#include "card_kinds.h"

namespace {

// Two makers share version 0x15, and the rows at revisions 0x0F and 0x10 pin the boundary between
// them. Version 0x20 matches alone, so 0x21 and 0x2F stay unknown, while 0x30 and 0xFF give the
// same kind.
TEST(IdentifyCard, VersionAndRevisionTellTheMakersApart) {
    struct Case {
        int version, revision;
        CardKind kind;
    } cases[] = {
        {0x15, 0x00, CardKind::roland},     {0x15, 0x0F, CardKind::roland},
        {0x15, 0x10, CardKind::vantor},     {0x15, 0xFF, CardKind::vantor},
        {0x20, 0x00, CardKind::musicQuest}, {0x30, 0x00, CardKind::cms},
        {0xFF, 0x00, CardKind::cms},        {0x14, 0x10, CardKind::unknown},
        {0x21, 0x00, CardKind::unknown},    {0x2F, 0x00, CardKind::unknown},
        {0x00, 0x00, CardKind::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(identify_card(c.version, c.revision), c.kind)
            << std::hex << "version " << c.version << " revision " << c.revision;
    EXPECT_TRUE(needs_revision(0x15));
    EXPECT_FALSE(needs_revision(0x20));
    EXPECT_FALSE(needs_revision(0x30));
    EXPECT_EQ(card_name(CardKind::unknown), nullptr);
    EXPECT_STREQ(card_name(CardKind::vantor), "ARVELIN VANTOR card");
}

// Unusable text gives 0, the same value that asks for a search. FFFE is the highest address
// accepted; FFFF and longer numbers give 0.
TEST(ParseAddress, HexadecimalOrZeroForTheSearch) {
    struct Case {
        const char* text;
        unsigned address;
    } cases[] = {
        {"330", 0x330}, {"300", 0x300},   {"2a0", 0x2A0},
        {"2A0", 0x2A0}, {"0x330", 0x330}, {"330h", 0x330},
        {"0", 0},       {"", 0},          {"xyz", 0},
        {"-330", 0},    {"0x", 0},        {"FFFE", 0xFFFE},
        {"FFFF", 0},    {"10000", 0},     {"123456789ABCDEF0123", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_address(c.text), c.address) << '"' << c.text << '"';
    EXPECT_EQ(parse_address(nullptr), 0);
}

// Puts a blank after each field, the last included, which is why the expected strings end in one.
std::string joined(const IrqFields& fields) {
    std::string out;
    for (const char* field : fields) out += std::string(field) + ' ';
    return out;
}

// A clear mask bit means the line is in use. Master 0x98 has bits 5 and 6 clear, and slave 0xFD
// has bit 1 clear, which is IRQ 9, hence "2/9 . . 5 6 . ".
TEST(IrqReport, UnmaskedLinesAreInUse) {
    struct Case {
        unsigned master, slave;
        bool hasSlave;
        const char* fields;
    } cases[] = {
        {0xFF, 0xFF, true, ". . . . . . "},
        {0xFF, 0xFF, false, ". . . . . . "},
        {0x00, 0x00, true, "2/9 3 4 5 6 7 "},
        {0x00, 0x00, false, "2 3 4 5 6 7 "},
        // On an AT the master's bit 2 is the cascade: only the slave's IRQ 9 bit counts.
        {0x98, 0xFD, true, "2/9 . . 5 6 . "},
        {0xFB, 0xFF, true, ". . . . . . "},
        {0xFB, 0xFF, false, "2 . . . . . "},
        {0x7F, 0x00, false, ". . . . . 7 "},
        // Bits 0 and 1 (timer, keyboard) are not reported.
        {0xFC, 0xFF, false, ". . . . . . "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(irq_report_fields(c.master, c.slave, c.hasSlave)), c.fields)
            << std::hex << c.master << ' ' << c.slave << ' ' << c.hasSlave;
}

}  // namespace
