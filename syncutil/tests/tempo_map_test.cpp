// The map image: the default, the field rules, the entry rules and their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tempo_map.h"

namespace {

// Checks a tempo map held as one global byte image, mapImage, whose length follows from mapEnd.
// The fixture refills it with the default map before each test; a test then edits it through field
// accessors, inserts, deletes or resorts and compares decoded slots or raw bytes. Copies of the
// raw bytes show that a refused call changed nothing. Entry calls also report through the globals
// atEndEntry and pastEnd, which describe the latest such call and so are read right after it.
std::vector<std::uint8_t> image_bytes() {
    // mapEnd indexes the closing MESSAGE_END and IMAGE_END follows it, hence + 2: 50 gives 52
    // bytes for the default map.
    return std::vector<std::uint8_t>(mapImage, mapImage + mapEnd + 2);
}

// Locations and tempi of every slot, the end entry's stop value in place of its tempo.
struct Slot {
    unsigned location;
    unsigned tempo;
    bool operator==(const Slot&) const = default;
};
std::vector<Slot> slots() {
    std::vector<Slot> out;
    for (std::uint16_t i = 0; i < entry_slots(); ++i) {
        // This call also sets atEndEntry, so it has to run before the flag is tested below.
        const unsigned location = entry_location(i);
        out.push_back({location, atEndEntry ? stop_value() : entry_tempo(i)});
    }
    return out;
}

void PrintTo(const Slot& s, std::ostream* os) {
    *os << "{" << s.location << ", " << s.tempo << "}";
}

class TempoMap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(allocate_map_image());
        // The filler makes a byte that fill_default_map() leaves unwritten show up as 0xAA in
        // comparisons.
        std::memset(mapImage, 0xAA, MAP_IMAGE_SIZE);
        fill_default_map();
    }
    // The default map with tempo entries at the given locations and tempi, end entry last.
    static void make_map(const std::vector<Slot>& tempoEntries, unsigned endLocation) {
        fill_default_map();
        // The default map already has one tempo entry, so n entries need n - 1 inserts. The list
        // must not be empty, or the end location below would land in that entry.
        for (std::size_t i = 1; i < tempoEntries.size(); ++i)
            ASSERT_EQ(insert_entry(0), ENTRY_INSERTED);
        for (std::uint16_t i = 0; i < tempoEntries.size(); ++i) {
            set_entry_location(i, tempoEntries[i].location);
            set_entry_tempo(i, tempoEntries[i].tempo);
        }
        set_entry_location(static_cast<std::uint16_t>(tempoEntries.size()), endLocation);
    }
};

TEST_F(TempoMap, DefaultImageIsTheTemplateWithItsEndMark) {
    // Entries start at offset 42 with four bytes each: location low and high 7 bits, then tempo
    // low and high nibble. 00 00 0C 03 is location 0, tempo 0x3C = 60; the end entry 7F 7F 0B F7
    // is location 16383, stop value 11, and 0xF7 in place of a high nibble.
    const std::vector<std::uint8_t> expected = {
        0x44, 0xF0, 0x7F, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0xF7, 0xFE, 0xF0, 0x7E, 0x00, 0x04, 0x00, 0x00, 0x60, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xF7, 0xFE, 0xF0, 0x00, 0x00, 0x2F, 0x02, 0x20, 0x00,
        0x1E, 0x60, 0x00, 0x00, 0x00, 0x0C, 0x03, 0x7F, 0x7F, 0x0B, 0xF7, 0xFE, 0xFF};
    EXPECT_EQ(mapEnd, 50);
    EXPECT_EQ(image_bytes(), expected);
    // What the editor reads from it.
    EXPECT_EQ(numerator(), 4u);
    EXPECT_STREQ(DENOMINATOR_TEXTS[denominator_code()], " 4");
    EXPECT_EQ(start_type(), 1u);
    EXPECT_EQ(frame_format(), 3u);
    EXPECT_EQ(start_seconds(), 30u);
    EXPECT_EQ(stop_value(), STOP_CONTINUE);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 60}, {16383, STOP_CONTINUE}}));
}

TEST_F(TempoMap, AccessorsStoreByTheirRulesAndKeepOnlyReads) {
    struct Case {
        const char* name;
        unsigned (*set)(unsigned);
        unsigned value;
        unsigned offset;
        std::uint8_t byte;  // the stored byte
        unsigned read;      // what the accessor gives back
    } cases[] = {
        {"offset hours keep the format bits", offset_hours, 5, 23, 0x65, 5},
        {"offset hours above 31 lose bit 5", offset_hours, 0x25, 23, 0x65, 5},
        {"offset minutes whole byte", offset_minutes, 59, 24, 59, 59},
        {"start type above the hours", start_type, 2, 37, 0x40, 2},
        {"start hours below the type", start_hours, 23, 37, 0x37, 23},
        {"start frames below the format", start_frames, 29, 40, 0x7D, 29},
        {"start bits whole byte", start_bits, 79, 41, 79, 79},
        {"time signature whole byte", time_sig, 0x83, 0, 0x83, 0x83},
        {"stop value in the end entry", stop_value, STOP_STOP, 48, STOP_STOP, STOP_STOP},
    };
    for (const Case& c : cases) {
        // Each case starts from the default map, where offset 23 holds 0x60: 5 in the low five
        // bits gives 0x65, and 0x25 loses bit 5 and gives the same.
        fill_default_map();
        const std::vector<std::uint8_t> before = image_bytes();
        EXPECT_EQ(c.set(c.value), c.read) << c.name;
        EXPECT_EQ(mapImage[c.offset], c.byte) << c.name;
        EXPECT_EQ(c.set(KEEP), c.read) << c.name;
        std::vector<std::uint8_t> after = image_bytes();
        // Putting the target byte back leaves a difference only if the accessor touched another
        // one.
        after[c.offset] = before[c.offset];
        EXPECT_EQ(after, before) << c.name << ": another byte changed";
    }
}

TEST_F(TempoMap, UserDigitsAreStoredModuloTen) {
    // Digit n sits at offset 6 + n, so digit 3 is byte 9, and 17 is stored as 7.
    EXPECT_EQ(user_digit(3, 17), 7u);
    EXPECT_EQ(mapImage[9], 7);
    EXPECT_EQ(user_digit(7, 9), 9u);
    EXPECT_EQ(mapImage[13], 9);
    mapImage[6] = 0x0D;  // a loaded map may carry anything
    // The modulo applies on reading too: 0x0D is 13 and reads as 3.
    EXPECT_EQ(user_digit(0), 3u);
    EXPECT_EQ(mapImage[14], 0) << "u9 stays 0";
}

TEST_F(TempoMap, FrameFormatWritesBothBytesKeepingTheirOwnLowBits) {
    offset_hours(5);
    start_frames(12);
    ASSERT_EQ(mapImage[23], 0x65);
    ASSERT_EQ(mapImage[40], 0x6C);
    // The format goes to bits 5 and 6 of both bytes: 0x6C becomes 0x20 + 12 = 0x2C, and 0x65
    // becomes 0x20 + 5 = 0x25.
    EXPECT_EQ(frame_format(1), 1u);
    EXPECT_EQ(mapImage[40], 0x2C);
    EXPECT_EQ(mapImage[23], 0x25);
    EXPECT_EQ(offset_hours(), 5u);
    EXPECT_EQ(start_frames(), 12u);
}

TEST_F(TempoMap, EntryFieldClassifiesEverySlot) {
    make_map({{0, 60}, {32, 120}}, 16383);  // slots at 42, 46, end entry at 50
    struct Case {
        std::uint16_t index;
        bool atEnd;
        bool past;
        unsigned location;
    } cases[] = {
        {0, false, false, 0},
        {1, false, false, 32},
        {2, true, false, 16383},
        {3, false, true, 0},
        {0xFFFF, false, false, 0x1E << 7},  // "-1" reads offsets 38-39: start minutes, seconds
    };
    for (const Case& c : cases) {
        const unsigned location = entry_location(c.index);
        EXPECT_EQ(atEndEntry, c.atEnd) << c.index;
        EXPECT_EQ(pastEnd, c.past) << c.index;
        if (!c.past) {
            EXPECT_EQ(location, c.location) << c.index;
        }
    }
}

TEST_F(TempoMap, WritesPastTheEndAndBogusKindsTouchNothing) {
    const std::vector<std::uint8_t> before = image_bytes();
    EXPECT_EQ(entry_field(ENTRY_TEMPO, 2, 99), 0u);
    EXPECT_TRUE(pastEnd);
    set_entry_location(5, 77);
    bool bogus = false;
    // Index 0 is a valid slot, so the unknown kind 7 alone makes this call write nothing; the last
    // argument reports it.
    EXPECT_EQ(entry_field(7, 0, 99, &bogus), 0u);
    EXPECT_TRUE(bogus);
    EXPECT_EQ(image_bytes(), before);
}

TEST_F(TempoMap, InsertCopiesTheEntryBeforeIt) {
    EXPECT_EQ(insert_entry(0), ENTRY_INSERTED);
    EXPECT_EQ(mapEnd, 54);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 60}, {0, 60}, {16383, STOP_CONTINUE}}));
    EXPECT_EQ(mapImage[mapEnd - 1], 0xF7);
    EXPECT_EQ(mapImage[mapEnd], MESSAGE_END);
    EXPECT_EQ(mapImage[mapEnd + 1], IMAGE_END);
}

TEST_F(TempoMap, InsertAtTheEndEntryTakesItsLocationAndTheStopValueAsTempoLowBits) {
    EXPECT_EQ(insert_entry(1), ENTRY_INSERTED);
    // Low nibble 11 from the stop value, high nibble 3 from the tempo 60 before it.
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 60}, {16383, 0x3B}, {16383, STOP_CONTINUE}}));
    EXPECT_EQ(mapImage[mapEnd - 1], 0xF7);
    // The end entry's fourth byte is 0xF7, so a plain four-byte copy would leave a second 0xF7
    // inside the message; the new entry has 3 there.
    EXPECT_EQ(std::count(mapImage + TEMPO_MAP_AT, mapImage + mapEnd, 0xF7), 1);
}

TEST_F(TempoMap, InsertPastTheEndAndDeletingTheLastTempoEntryDoNothing) {
    const std::vector<std::uint8_t> before = image_bytes();
    EXPECT_EQ(insert_entry(2), INSERT_PAST_END);
    EXPECT_FALSE(delete_entry(0));
    EXPECT_FALSE(delete_entry(1));
    EXPECT_EQ(image_bytes(), before);
}

TEST_F(TempoMap, DeleteRemovesATempoEntryButNeverTheEndEntry) {
    make_map({{0, 60}, {32, 120}, {64, 90}}, 16383);
    EXPECT_FALSE(delete_entry(3));
    EXPECT_TRUE(delete_entry(1));
    // Four slots ended at 42 + 16 = 58; removing one moves both end marks down by four bytes.
    EXPECT_EQ(mapEnd, 54);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 60}, {64, 90}, {16383, STOP_CONTINUE}}));
    EXPECT_EQ(mapImage[mapEnd + 1], IMAGE_END);
}

TEST_F(TempoMap, EditingStopsAt382TempoEntries) {
    while (tempo_map_message_length() < INSERT_LIMIT) ASSERT_EQ(insert_entry(0), ENTRY_INSERTED);
    EXPECT_EQ(entry_slots() - 1, 381u);
    // With 381 tempo entries and the end entry, mapEnd is 42 + 4 * 382 = 1570. One more insert is
    // still accepted and gives 1574; after that the map is full.
    EXPECT_EQ(insert_entry(0), ENTRY_INSERTED);
    EXPECT_EQ(entry_slots() - 1, MAX_EDIT_ENTRIES);
    EXPECT_EQ(tempo_map_message_length(), 1542u);
    EXPECT_EQ(mapEnd + 2u, 1576u);
    const std::vector<std::uint8_t> full = image_bytes();
    EXPECT_EQ(insert_entry(0), MAP_FULL);
    EXPECT_EQ(insert_entry(MAX_EDIT_ENTRIES), MAP_FULL);
    EXPECT_EQ(image_bytes(), full);
}

TEST_F(TempoMap, InsertIsRefusedOnALongLoadedMapWithoutWritingPastTheImage) {
    // A received or loaded map may be far longer than editing makes it.
    mapEnd = MAP_IMAGE_SIZE - 2;
    // Both end marks now fill the last two bytes of the image, so shifting them by one entry would
    // write beyond it.
    mapImage[mapEnd] = MESSAGE_END;
    mapImage[mapEnd + 1] = IMAGE_END;
    EXPECT_EQ(insert_entry(0), MAP_FULL);
    EXPECT_EQ(mapEnd, MAP_IMAGE_SIZE - 2);
}

TEST_F(TempoMap, ResortMovesAnEntryUpToItsPlace) {
    make_map({{0, 60}, {100, 120}, {200, 90}}, 16383);
    // Setting a location does not reorder the map; resort_entry() does, and gives the new index
    // through its second argument. Here 150 passes 100 and stops before 200.
    set_entry_location(0, 150);
    std::uint16_t at = 0;
    ASSERT_TRUE(resort_entry(0, &at));
    EXPECT_EQ(at, 1);
    EXPECT_EQ(slots(), (std::vector<Slot>{{100, 120}, {150, 60}, {200, 90}, {16383, 11}}));
}

TEST_F(TempoMap, ResortMovesAnEntryDownToItsPlace) {
    make_map({{0, 60}, {100, 120}, {200, 90}}, 16383);
    set_entry_location(2, 50);
    std::uint16_t at = 0;
    ASSERT_TRUE(resort_entry(2, &at));
    EXPECT_EQ(at, 1);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 60}, {50, 90}, {100, 120}, {16383, 11}}));
}

TEST_F(TempoMap, EqualLocationsDoNotMove) {
    make_map({{0, 60}, {100, 120}}, 16383);
    set_entry_location(0, 100);
    // Starting at 9 shows that resort_entry() writes the index even when nothing moves.
    std::uint16_t at = 9;
    ASSERT_TRUE(resort_entry(0, &at));
    EXPECT_EQ(at, 0);
    EXPECT_EQ(slots(), (std::vector<Slot>{{100, 60}, {100, 120}, {16383, 11}}));
}

TEST_F(TempoMap, AnEntryBeyondTheEndEntryLeavesTheEndEntryLastWithTheNewLocation) {
    make_map({{0, 60}, {100, 120}}, 1000);
    set_entry_location(0, 2000);
    std::uint16_t at = 0;
    // 2000 lies beyond both 100 and the end entry's 1000. At the end entry just the locations are
    // traded, since its stop value and 0xF7 have to stay last; the index given back follows the
    // new location, not the tempo.
    ASSERT_TRUE(resort_entry(0, &at));
    EXPECT_EQ(at, 2) << "the end entry's index";
    // The moved entry keeps its tempo and takes the end entry's former location.
    EXPECT_EQ(slots(), (std::vector<Slot>{{100, 120}, {1000, 60}, {2000, STOP_CONTINUE}}));
    EXPECT_EQ(mapImage[mapEnd - 1], 0xF7);
}

TEST_F(TempoMap, AnEndEntryMovedBelowTheEntryBeforeItSwapsLocationsOnly) {
    make_map({{0, 60}, {100, 120}, {200, 90}}, 1000);
    set_entry_location(3, 50);
    std::uint16_t at = 0;
    // The end entry takes 200 from the entry before it, which takes 50 and passes 100 to reach
    // index 1. The old end location 1000 was already overwritten by the 50.
    ASSERT_TRUE(resort_entry(3, &at));
    // The entry before takes the new location with its tempo and moves up by plain swaps;
    // the end entry takes its location and stays last.
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 60}, {50, 90}, {100, 120}, {200, STOP_CONTINUE}}));
    EXPECT_EQ(at, 1);
    EXPECT_EQ(stop_value(), STOP_CONTINUE);
}

TEST_F(TempoMap, ResortPastTheEndFails) {
    std::uint16_t at = 0;
    EXPECT_FALSE(resort_entry(2, &at));
}

TEST_F(TempoMap, LocationsSplitByTheTimeSignature) {
    struct Case {
        std::uint8_t timeSig;
        unsigned location;
        MapPosition position;
    } cases[] = {
        {0x43, 13, {1, 0, 1}},        // 3/4: four sixteenths a beat
        {0x86, 13, {1, 0, 1}},        // 6/8: two sixteenths a beat
        {0x86, 12, {1, 0, 0}},        //
        {0x44, 16383, {1023, 3, 3}},  // 4/4, the default end entry
        {0xC5, 7, {1, 2, 0}},         // 5/16: one sixteenth a beat
        {0x01, 9, {1, 0, 1}},         // 1/2: a numerator of 1 still splits
    };
    // The top two bits choose 8, 4, 2 or 1 sixteenths a beat and the low bits hold the numerator.
    // For 0x43 a measure is 3 * 4 = 12, so 13 splits into measure 1, beat 0, sixteenth 1; for
    // 0x44, 16383 is 1023 * 16 + 3 * 4 + 3.
    for (const Case& c : cases) {
        time_sig(c.timeSig);
        MapPosition p;
        EXPECT_TRUE(split_location(c.location, &p)) << std::hex << +c.timeSig;
        EXPECT_EQ(p.measure, c.position.measure) << std::hex << +c.timeSig << " " << c.location;
        EXPECT_EQ(p.beat, c.position.beat) << std::hex << +c.timeSig << " " << c.location;
        EXPECT_EQ(p.sixteenth, c.position.sixteenth) << std::hex << +c.timeSig;
        EXPECT_EQ(join_location(p), c.location) << std::hex << +c.timeSig;
    }
}

TEST_F(TempoMap, ANumeratorOfZeroNeverDivides) {
    time_sig(0x40);  // 0/4, as a loaded map may carry
    MapPosition p;
    // False marks the zero numerator, yet the position is still filled: with four sixteenths a
    // beat, 13 becomes 3 * 4 + 1, as though a measure were one beat long.
    EXPECT_FALSE(split_location(13, &p));
    EXPECT_EQ(p.measure, 3u);
    EXPECT_EQ(p.beat, 0u);
    EXPECT_EQ(p.sixteenth, 1u);
    // What the editor shows it takes back as the same location (Enter on an unchanged form).
    for (std::uint8_t timeSig : {0x00, 0x40, 0x80, 0xC0})
        for (unsigned location : {0u, 1u, 40u, 4095u, 16383u}) {
            time_sig(timeSig);
            split_location(location, &p);
            EXPECT_EQ(join_location(p), location) << std::hex << +timeSig << " " << location;
        }
}

TEST_F(TempoMap, JoinedLocationsKeepFourteenBits) {
    time_sig(0x47);  // 7/4
    // A measure has 28 sixteenths, so the sum is 1023 * 28 + 15 = 28659; keeping 14 bits, the room
    // of two 7-bit location bytes, leaves 12275.
    EXPECT_EQ(join_location({1023, 3, 3}), (4u * 1023 * 7 + 15) % 16384);
}

}  // namespace
