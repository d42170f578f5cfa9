// The tempo map image: the one document syncutil works on.
//
// The map lives in memory as the bytes the sync box understands: the time-signature byte and
// then, back to back, the user-bits, time code offset and tempo map System Exclusive messages,
// each followed by MESSAGE_END, the last one by IMAGE_END as well. Sending a message is a copy
// of stored bytes, a dump from the box lands in the image and a .map file is the image itself.
//
// Layout (offsets into mapImage):
//   0        time-signature byte (bits 0-5 numerator, bits 6-7 denominator code)
//   1..15    user-bits message      F0 7F 00 01 02 u1..u8 00 F7, 16: MESSAGE_END
//   17..30   time code offset       F0 7E 00 04 00 00 hr mn sc fr 00 00 00 F7, 31: MESSAGE_END
//   32..41   tempo map head         F0 00 00 2F 02 type|hr mn sc fmt|fr bits
//   42..     4 bytes per entry      location low 7, location high 7, tempo low 4, tempo high 4
//   mapEnd-4 the end entry          location low 7, location high 7, stop value, F7
//   mapEnd   MESSAGE_END, then IMAGE_END
//
// Plain data and free functions, as the rest of the program: the image and its state are
// globals; nothing here touches the screen. Where an operation has something to tell the user
// it returns a result and the caller shows the box.
#pragma once
#include <cstdint>

inline constexpr unsigned MAP_IMAGE_SIZE = 4096;
inline constexpr std::uint8_t MESSAGE_END = 0xFE;
inline constexpr std::uint8_t IMAGE_END = 0xFF;

// Given to an accessor instead of a value: read only. Values are bytes, so it cannot clash.
inline constexpr unsigned KEEP = 256;

// Offsets of the messages and of the first tempo entry.
inline constexpr unsigned TIME_SIG_AT = 0;
inline constexpr unsigned USER_BITS_AT = 1;
inline constexpr unsigned OFFSET_MESSAGE_AT = 17;
inline constexpr unsigned TEMPO_MAP_AT = 32;
inline constexpr unsigned FIRST_ENTRY_AT = 42;
inline constexpr unsigned ENTRY_SIZE = 4;
// The head and the end entry: the shortest tempo map message the image takes from a file or a
// dump, so that the end entry's fields never reach into the offset message before it.
inline constexpr unsigned MIN_TEMPO_MAP_MESSAGE = 14;

// insert_entry refuses once the tempo map message is longer than this: 381 tempo entries
// (1538 bytes) may still grow to 382 (1542 bytes, image 1576 bytes).
inline constexpr unsigned INSERT_LIMIT = 1538;
inline constexpr unsigned MAX_EDIT_ENTRIES = 382;

// The default map: 4/4, user bits 0, offset 00:00:00:00 at 30 non-drop, start type 1, start
// 00:00:30:00 bits 0, one entry at 0 with tempo 60, end entry at 16383 with "Continue".
inline constexpr unsigned MAP_TEMPLATE_SIZE = 51;  // offsets 0-50; the IMAGE_END follows
extern const std::uint8_t MAP_TEMPLATE[MAP_TEMPLATE_SIZE];
inline constexpr std::uint16_t TEMPLATE_MAP_END = 50;

// Stop values of the end entry.
inline constexpr std::uint8_t STOP_CONTINUE = 11;
inline constexpr std::uint8_t STOP_STOP = 12;

// Locations are 14-bit counts of sixteenth notes; tempi are beats per minute.
inline constexpr unsigned LOCATION_MASK = 0x3FFF;
inline constexpr unsigned TEMPO_MIN = 40;
inline constexpr unsigned TEMPO_MAX = 250;

// Texts the editor shows for the codes, spaces included.
extern const char* const FRAME_FORMAT_TEXTS[4];  // " 24 ", " 25 ", "30DF", "30ND"
extern const char* const START_TYPE_TEXTS[3];    // "Song Ptr Start  " ...
extern const char* const DENOMINATOR_TEXTS[4];   // " 2", " 4", " 8", "16"
inline constexpr const char* STOP_CONTINUE_TEXT = "Continue";
inline constexpr const char* STOP_STOP_TEXT = "Stop    ";

// ---- The image and its state -------------------------------------------------------------

// MAP_IMAGE_SIZE bytes, taken from the heap once by allocate_map_image and kept until the
// program ends; nullptr before.
extern std::uint8_t* mapImage;
// Offset of the MESSAGE_END after the tempo map message.
extern std::uint16_t mapEnd;
// Left by every entry_field / entry_location call: the slot is the end entry, or past it.
extern bool atEndEntry;
extern bool pastEnd;

// Takes the image from the heap the first time (false when there is no memory: the caller
// ends the program with "Insufficient memory"); later calls do nothing and give true.
bool allocate_map_image();
// Copies MAP_TEMPLATE into the image and sets mapEnd. clear_map, with its "Clear map: Are you
// sure?" question and the redraw, belongs to the screens and calls this on Y (and, without
// asking, at start after allocate_map_image).
void fill_default_map();

// ---- Field accessors ---------------------------------------------------------------------
// Each takes a value, stores it by its rule and gives the stored field; given KEEP it stores
// nothing and gives the current field.
unsigned time_sig(unsigned value = KEEP);
unsigned user_digit(unsigned index, unsigned value = KEEP);  // index 0..7 at offset 6 + index
unsigned offset_hours(unsigned value = KEEP);
unsigned offset_minutes(unsigned value = KEEP);
unsigned offset_seconds(unsigned value = KEEP);
unsigned offset_frames(unsigned value = KEEP);
unsigned start_type(unsigned value = KEEP);
unsigned start_hours(unsigned value = KEEP);
unsigned start_minutes(unsigned value = KEEP);
unsigned start_seconds(unsigned value = KEEP);
unsigned start_frames(unsigned value = KEEP);
unsigned start_bits(unsigned value = KEEP);
unsigned frame_format(unsigned value = KEEP);  // writes offsets 40 and 23
unsigned stop_value(unsigned value = KEEP);    // the end entry's third byte

// ---- The time signature ------------------------------------------------------------------
unsigned numerator();            // bits 0-5 of the time-signature byte, 0..63
unsigned denominator_code();     // bits 6-7: 0 = 2, 1 = 4, 2 = 8, 3 = 16
unsigned sixteenths_per_beat();  // 16 / denominator: 8, 4, 2, 1

// A location as the editor shows it, all counted from 0.
struct MapPosition {
    unsigned measure = 0;
    unsigned beat = 0;
    unsigned sixteenth = 0;
};
// Splits a location by the current time signature. A loaded or received map may carry a
// numerator of 0, which cannot divide: then every beat counts as a measure of its own
// (beat 0) and the result is false, so that the screen can mark the signature as unusable.
bool split_location(unsigned location, MapPosition* position);
// The location of a measure, beat and sixteenth, modulo 16384 (only 14 bits are stored); with
// a numerator of 0 a measure is one beat, as split_location shows it.
unsigned join_location(const MapPosition& position);

// ---- Tempo entries -----------------------------------------------------------------------
// Entry i's slot starts at 42 + 4 i, in 16-bit unsigned arithmetic (index 0xFFFF, "-1",
// addresses offset 38). The end entry is the last slot.
enum EntryField : unsigned {
    ENTRY_LOCATION_LOW = 0,   // location bits 0-6
    ENTRY_LOCATION_HIGH = 1,  // location bits 7-13
    ENTRY_TEMPO = 2,  // tempo, two nibbles; on the end entry its third byte is the stop value
};
// Reads (value KEEP) or stores one field of entry i and sets atEndEntry / pastEnd. Past the end
// it gives 0 and touches nothing. A kind other than the three gives 0, touches nothing and
// sets *bogusKind when given (the screens show "BOGUS %d in b_TMEN").
unsigned entry_field(unsigned kind, std::uint16_t index, unsigned value = KEEP,
                     bool* bogusKind = nullptr);
// The 14-bit location of entry i; leaves the flags of entry i.
unsigned entry_location(std::uint16_t index);
// Stores a location (modulo 16384) as its two seven-bit bytes. Does nothing past the end.
void set_entry_location(std::uint16_t index, unsigned location);
unsigned entry_tempo(std::uint16_t index);
void set_entry_tempo(std::uint16_t index, unsigned tempo);

// Slots in the tempo map message, the end entry included; 0 for a received message too short
// to hold an end entry. The end entry's index is entry_slots() - 1.
unsigned entry_slots();

// Exchanges entries a and a + 1; with the end entry only the locations move, so the end entry
// keeps its stop value and stays last.
void swap_entries(std::uint16_t first);

// After a location change: moves entry i to where its location belongs and gives its final
// index (the end entry's index when it went beyond the end entry). False when i is past the end.
bool resort_entry(std::uint16_t index, std::uint16_t* finalIndex);

enum InsertResult {
    ENTRY_INSERTED,
    MAP_FULL,         // the screens warn "No more room in MAP"
    INSERT_PAST_END,  // index beyond the end entry: nothing happens
};
// Puts a copy of entry i before it (at the end entry: a new entry at the end entry's location
// whose tempo takes its low nibble from the stop value). The caller redraws the list.
InsertResult insert_entry(std::uint16_t index);
// Removes tempo entry i; false (nothing done) for the end entry, past it, or the only tempo
// entry. The caller redraws the list.
bool delete_entry(std::uint16_t index);

// The tempo map message as sent: offset 32 up to mapEnd - 1.
inline unsigned tempo_map_message_length() { return mapEnd - TEMPO_MAP_AT; }

// A tempo map message the image can take from a file or a dump: the head and whole four-byte
// slots, the last closed by 0xF7. With a slot cut short the end entry's location bytes would
// fall on the end marks, and the first edit of it would break the image.
bool whole_tempo_map_message(const std::uint8_t* message, unsigned length);
