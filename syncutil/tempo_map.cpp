// The map image, its accessors and the entry rules.
#include "tempo_map.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// clang-format off
const std::uint8_t MAP_TEMPLATE[MAP_TEMPLATE_SIZE] = {
    0x44,
    0xF0, 0x7F, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7, 0xFE,
    0xF0, 0x7E, 0x00, 0x04, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7, 0xFE,
    0xF0, 0x00, 0x00, 0x2F, 0x02, 0x20, 0x00, 0x1E, 0x60, 0x00,
    0x00, 0x00, 0x0C, 0x03,
    0x7F, 0x7F, 0x0B, 0xF7,
    0xFE,
};
// clang-format on

const char* const FRAME_FORMAT_TEXTS[4] = {" 24 ", " 25 ", "30DF", "30ND"};
// Indexed by start_type, so only 0 to 2 have a text; all are padded to 16 characters.
const char* const START_TYPE_TEXTS[3] = {"Song Ptr Start  ", "Start w/o Clock ",
                                         "Start with Clock"};
// Indexed by denominator_code: code n stands for a denominator of 2 << n.
const char* const DENOMINATOR_TEXTS[4] = {" 2", " 4", " 8", "16"};

std::uint8_t* mapImage = nullptr;
// Index of the MESSAGE_END after the tempo map's closing F7; IMAGE_END stands one byte further on.
// Inserting and deleting entries move both marks and this index together.
std::uint16_t mapEnd = 0;
// These two flags describe the slot looked at last. Each entry access overwrites them, so a caller
// must read or copy them before the next one.
bool atEndEntry = false;
bool pastEnd = false;

namespace {

// Fixed places in the image, counted from its first byte; they must agree with the layout of
// MAP_TEMPLATE.
constexpr unsigned OFFSET_HOURS_AT = 23;
constexpr unsigned OFFSET_MINUTES_AT = 24;
constexpr unsigned OFFSET_SECONDS_AT = 25;
constexpr unsigned OFFSET_FRAMES_AT = 26;
constexpr unsigned START_TYPE_HOURS_AT = 37;
constexpr unsigned START_MINUTES_AT = 38;
constexpr unsigned START_SECONDS_AT = 39;
constexpr unsigned FORMAT_FRAMES_AT = 40;
constexpr unsigned START_BITS_AT = 41;
constexpr unsigned FIRST_DIGIT_AT = 6;

// Bits 5-6 of the shared bytes (start type, frame format) and bits 0-4 (hours, frames).
constexpr std::uint8_t HIGH_FIELD = 0x60;
constexpr std::uint8_t LOW_FIELD = 0x1F;

// Reads and writes through one call: KEEP leaves the byte alone, another value is stored first,
// and the stored byte is returned in both cases.
unsigned whole_byte(unsigned at, unsigned value) {
    if (value != KEEP) mapImage[at] = static_cast<std::uint8_t>(value);
    return mapImage[at];
}

// The low five bits of a byte whose bits 5-6 belong to another field.
unsigned low_five(unsigned at, unsigned value) {
    // Keeps the neighbour's bits 5-6 and clears bit 7, which a MIDI data byte must not have set.
    // Writing 23 over 0x61 gives 0x77 and returns 23.
    if (value != KEEP)
        mapImage[at] = static_cast<std::uint8_t>((mapImage[at] & HIGH_FIELD) | (value & LOW_FIELD));
    return mapImage[at] & LOW_FIELD;
}

// The result wraps at 16 bits, so index 65535, which is -1, gives the four bytes just before the
// first entry; resort_entry can ask for that.
std::uint16_t slot_of(std::uint16_t index) {
    return static_cast<std::uint16_t>(FIRST_ENTRY_AT + ENTRY_SIZE * index);
}

// Sets the flags for the slot at q; false when it lies past the end.
bool classify_slot(std::uint16_t q) {
    // The end entry is the last slot before mapEnd. With mapEnd 50, a slot at 42 is ordinary, 46
    // is the end entry and 50 is past the end.
    const std::uint16_t endEntryAt = static_cast<std::uint16_t>(mapEnd - ENTRY_SIZE);
    pastEnd = q >= mapEnd;
    atEndEntry = !pastEnd && q >= endEntryAt;
    return !pastEnd;
}

// The ranges overlap when entries shift by one slot, so memcpy would not do.
void move_bytes(unsigned to, unsigned from, unsigned count) {
    std::memmove(mapImage + to, mapImage + from, count);
}

}  // namespace

// Must succeed before the other functions touch the image, as they don't test the pointer. A
// second call keeps the image and its contents.
bool allocate_map_image() {
    if (mapImage != nullptr) return true;
    mapImage = static_cast<std::uint8_t*>(std::calloc(MAP_IMAGE_SIZE, 1));
    return mapImage != nullptr;
}

void fill_default_map() {
    std::memcpy(mapImage, MAP_TEMPLATE, MAP_TEMPLATE_SIZE);
    // Bytes of a longer map may remain behind this mark; mapEnd keeps them out of use.
    mapImage[MAP_TEMPLATE_SIZE] = IMAGE_END;
    mapEnd = TEMPLATE_MAP_END;
}

unsigned time_sig(unsigned value) { return whole_byte(TIME_SIG_AT, value); }

// The index wraps at eight digits and the value is reduced to its last decimal digit, so 13 is
// stored as 3. Reading reduces it too, so a byte above 9 still yields a digit.
unsigned user_digit(unsigned index, unsigned value) {
    const unsigned at = FIRST_DIGIT_AT + (index & 7);
    if (value != KEEP) mapImage[at] = static_cast<std::uint8_t>(value % 10);
    return mapImage[at] % 10;
}

unsigned offset_hours(unsigned value) { return low_five(OFFSET_HOURS_AT, value); }
unsigned offset_minutes(unsigned value) { return whole_byte(OFFSET_MINUTES_AT, value); }
unsigned offset_seconds(unsigned value) { return whole_byte(OFFSET_SECONDS_AT, value); }
unsigned offset_frames(unsigned value) { return whole_byte(OFFSET_FRAMES_AT, value); }

// The type shares its byte with the start hours: type 2 at 5 hours is 0x45. The value is not
// masked, so it must stay below 4 or it reaches bit 7.
unsigned start_type(unsigned value) {
    std::uint8_t& byte = mapImage[START_TYPE_HOURS_AT];
    if (value != KEEP) byte = static_cast<std::uint8_t>((byte & LOW_FIELD) | (value << 5));
    return byte >> 5;
}

unsigned start_hours(unsigned value) { return low_five(START_TYPE_HOURS_AT, value); }
unsigned start_minutes(unsigned value) { return whole_byte(START_MINUTES_AT, value); }
unsigned start_seconds(unsigned value) { return whole_byte(START_SECONDS_AT, value); }
unsigned start_frames(unsigned value) { return low_five(FORMAT_FRAMES_AT, value); }
unsigned start_bits(unsigned value) { return whole_byte(START_BITS_AT, value); }

unsigned frame_format(unsigned value) {
    if (value != KEEP) {
        // The format is kept in two messages, beside the start frames and beside the offset hours,
        // and both are set so that they agree. Format 2 with 10 frames is 0x4A.
        for (unsigned at : {FORMAT_FRAMES_AT, OFFSET_HOURS_AT})
            mapImage[at] = static_cast<std::uint8_t>((mapImage[at] & LOW_FIELD) | (value << 5));
    }
    return mapImage[FORMAT_FRAMES_AT] >> 5;
}

unsigned stop_value(unsigned value) {
    // The stop value is the third byte of the end entry, just before the closing F7, so its place
    // moves as entries come and go.
    return whole_byte(static_cast<std::uint16_t>(mapEnd - 2), value);
}

// One byte holds both halves of the time signature: 0x44 is numerator 4 and code 1, which is 4/4.
unsigned numerator() { return mapImage[TIME_SIG_AT] & 0x3F; }
unsigned denominator_code() { return mapImage[TIME_SIG_AT] >> 6; }
// Gives 8, 4, 2 or 1 for codes 0 to 3, never 0, so it can be divided by.
unsigned sixteenths_per_beat() { return 8u >> denominator_code(); }

// All parts count from 0. In 4/4, location 37 is 9 beats and 1 sixteenth, which is measure 2, beat
// 1, sixteenth 1.
bool split_location(unsigned location, MapPosition* position) {
    const unsigned perBeat = sixteenths_per_beat();
    const unsigned beats = location / perBeat;
    const unsigned perMeasure = numerator();
    position->sixteenth = location % perBeat;
    // A numerator of 0 would divide by zero. The position is still filled in, and false tells that
    // the measure is only a beat count.
    if (perMeasure == 0) {
        position->measure = beats;
        position->beat = 0;
        return false;
    }
    position->measure = beats / perMeasure;
    position->beat = beats % perMeasure;
    return true;
}

unsigned join_location(const MapPosition& position) {
    const unsigned perBeat = sixteenths_per_beat();
    // As split_location counts it: with a numerator of 0 every beat is a measure of its own,
    // so that a location shown and taken back unchanged stays where it was.
    const unsigned perMeasure = numerator() == 0 ? 1 : numerator();
    // The inverse of split_location: in 4/4, measure 2, beat 1, sixteenth 1 gives 32 + 4 + 1 = 37.
    // A result beyond LOCATION_MASK wraps and is not refused.
    return (perBeat * position.measure * perMeasure + perBeat * position.beat +
            position.sixteenth) &
           LOCATION_MASK;
}

// Entry reads and writes pass through here, and each sets atEndEntry and pastEnd for its slot.
// Past the end nothing is written and 0 comes back, which is also a valid value, so callers look
// at pastEnd to tell them apart.
unsigned entry_field(unsigned kind, std::uint16_t index, unsigned value, bool* bogusKind) {
    const std::uint16_t q = slot_of(index);
    if (bogusKind != nullptr) *bogusKind = false;
    if (!classify_slot(q)) return 0;
    switch (kind) {
    case ENTRY_LOCATION_LOW: return whole_byte(q, value);
    case ENTRY_LOCATION_HIGH: return whole_byte(q + 1u, value);
    case ENTRY_TEMPO:
        if (value != KEEP) {
            // Low nibble first: tempo 120, 0x78, is stored as 8 and 7. In the end entry these
            // bytes are the stop value and the closing F7, so a tempo must not be written there.
            mapImage[q + 2] = static_cast<std::uint8_t>(value & 0x0F);
            mapImage[q + 3] = static_cast<std::uint8_t>((value >> 4) & 0x0F);
        }
        return (mapImage[q + 2] | (mapImage[q + 3] << 4)) & 0xFF;
    default:
        if (bogusKind != nullptr) *bogusKind = true;
        return 0;
    }
}

unsigned entry_location(std::uint16_t index) {
    const unsigned low = entry_field(ENTRY_LOCATION_LOW, index);
    const unsigned high = entry_field(ENTRY_LOCATION_HIGH, index);
    // Seven bits to a byte, low part first: 0x48 and 0x01 give 72 + 128 = 200.
    return (low | (high << 7)) & LOCATION_MASK;
}

void set_entry_location(std::uint16_t index, unsigned location) {
    if (!classify_slot(slot_of(index))) return;
    (void)entry_field(ENTRY_LOCATION_LOW, index, location & 0x7F);
    (void)entry_field(ENTRY_LOCATION_HIGH, index, (location >> 7) & 0x7F);
}

unsigned entry_tempo(std::uint16_t index) { return entry_field(ENTRY_TEMPO, index); }

void set_entry_tempo(std::uint16_t index, unsigned tempo) {
    (void)entry_field(ENTRY_TEMPO, index, tempo & 0xFF);
}

unsigned entry_slots() {
    // Before a map is filled in mapEnd is 0, and the subtraction below would not give a count. The
    // end entry is counted as a slot.
    if (mapEnd < FIRST_ENTRY_AT + ENTRY_SIZE) return 0;
    return (mapEnd - FIRST_ENTRY_AT) / ENTRY_SIZE;
}

void swap_entries(std::uint16_t first) {
    const std::uint16_t second = static_cast<std::uint16_t>(first + 1);
    const unsigned low = entry_field(ENTRY_LOCATION_LOW, second);
    const unsigned high = entry_field(ENTRY_LOCATION_HIGH, second);
    const unsigned tempo = entry_field(ENTRY_TEMPO, second);
    // The flags still describe the second slot here, so nothing has been written when it does not
    // exist.
    if (pastEnd) return;
    // Copied now because the calls below overwrite the flag. With the end entry only the locations
    // change places; its stop value and F7 stay last.
    const bool secondIsEnd = atEndEntry;

    (void)entry_field(ENTRY_LOCATION_LOW, second, entry_field(ENTRY_LOCATION_LOW, first));
    (void)entry_field(ENTRY_LOCATION_HIGH, second, entry_field(ENTRY_LOCATION_HIGH, first));
    if (!secondIsEnd) (void)entry_field(ENTRY_TEMPO, second, entry_field(ENTRY_TEMPO, first));

    (void)entry_field(ENTRY_LOCATION_LOW, first, low);
    (void)entry_field(ENTRY_LOCATION_HIGH, first, high);
    if (!secondIsEnd) (void)entry_field(ENTRY_TEMPO, first, tempo);
}

// Moves one entry whose location changed to its sorted place by swapping neighbours; the others
// must already be in order. With locations 10, 50, 20, 30, entry 1 ends at index 3. Equal
// locations are not swapped.
bool resort_entry(std::uint16_t index, std::uint16_t* finalIndex) {
    std::uint16_t i = index;
    const unsigned location = entry_location(i);
    if (pastEnd) {
        *finalIndex = i;
        return false;
    }
    const bool isEnd = atEndEntry;
    if (!isEnd && entry_location(static_cast<std::uint16_t>(i + 1)) < location) {
        unsigned next = 0;
        do {
            swap_entries(i);
            ++i;
            next = entry_location(static_cast<std::uint16_t>(i + 1));
            // Once the entry is in the last slot, next reads as 0 and the loop condition alone
            // would keep it going.
            if (pastEnd) break;
        } while (location > next);
    } else {
        // For entry 0 this reads the bytes before the first entry; the i > 0 test keeps that value
        // from causing a swap.
        unsigned previous = entry_location(static_cast<std::uint16_t>(i - 1));
        while (location < previous && i > 0) {
            swap_entries(static_cast<std::uint16_t>(i - 1));
            --i;
            previous = entry_location(static_cast<std::uint16_t>(i - 1));
        }
    }
    *finalIndex = i;
    return true;
}

InsertResult insert_entry(std::uint16_t index) {
    if (tempo_map_message_length() > INSERT_LIMIT) return MAP_FULL;
    const unsigned at = slot_of(index);
    // The end entry's own index is accepted and puts the new entry just before it.
    if (at > mapEnd - ENTRY_SIZE) return INSERT_PAST_END;
    // Everything from the slot through IMAGE_END moves four places up; the slot keeps its
    // bytes, so it is now a copy of entry i standing before it.
    move_bytes(at + ENTRY_SIZE, at, mapEnd + 2u - at);
    // Changed after the move, which needs the old value. Inserting at slot 46 with mapEnd 50 moves
    // six bytes and makes mapEnd 54; the copied F7 is then at 49.
    mapEnd = static_cast<std::uint16_t>(mapEnd + ENTRY_SIZE);
    // Only a copy of the end entry carries the closing F7; the new entry takes the tempo high
    // nibble of the entry before (the start bits byte when there is none).
    if (mapImage[mapEnd - 5] == 0xF7) mapImage[mapEnd - 5] = mapImage[mapEnd - 9];
    return ENTRY_INSERTED;
}

bool whole_tempo_map_message(const std::uint8_t* message, unsigned length) {
    // The length is tested first, so the subtraction cannot wrap and the last byte exists when it
    // is read.
    return length >= MIN_TEMPO_MAP_MESSAGE && (length - MIN_TEMPO_MAP_MESSAGE) % ENTRY_SIZE == 0 &&
           message[length - 1] == 0xF7;
}

bool delete_entry(std::uint16_t index) {
    // 18 bytes are the ten before the first entry, one ordinary entry and the end entry, so one
    // ordinary entry is kept.
    if (tempo_map_message_length() <= 18) return false;
    const unsigned at = slot_of(index);
    // Refuses the end entry as well as slots past it, since the closing F7 must stay.
    if (at >= mapEnd - ENTRY_SIZE) return false;
    // The later entries and both end marks move down, so the same index now names the entry that
    // followed.
    move_bytes(at, at + ENTRY_SIZE, mapEnd + 2u - (at + ENTRY_SIZE));
    mapEnd = static_cast<std::uint16_t>(mapEnd - ENTRY_SIZE);
    return true;
}
