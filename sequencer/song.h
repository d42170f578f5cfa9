// The song in memory: five track slots (slot 0 is the record buffer, slots 1-4 the tracks that
// play back), the song settings and the engine flags that the card's interrupt handler shares
// with the record and play loops. Every track stream is the card's own intelligent-mode byte
// stream, a timing byte before every event, so recording stores what the card sends and
// playback hands the bytes back on request.
//
// Positions in a stream are 1-based byte indexes, as the song file and the editors count them;
// index i lives at trackStream[t][i - 1].
#pragma once
#include <cstdint>

inline constexpr int SLOT_COUNT = 5;  // REC + tracks 1-4
inline constexpr int RECORD_SLOT = 0;
inline constexpr int TRACK_COUNT = 4;
inline constexpr int STREAM_SIZE = 8400;  // bytes per slot
// A measure-end mark that finds the record write index above this stops the take: the 1200
// bytes left are room for the measure already in progress.
inline constexpr int RECORD_FULL_MARK = 7200;
inline constexpr int TRACK_NAME_SIZE = 20;  // characters, without the terminating zero
inline constexpr int SONG_FILE_NAME_SIZE = 255;
inline constexpr int CLOCKS_PER_QUARTER = 120;  // the card's timebase after reset; never changed
inline constexpr int CLOCKS_PER_OVERFLOW = 240;

// Stream marks.
inline constexpr std::uint8_t MARK_OVERFLOW =
    0xF8;  // alone: 240 clocks; after a timing byte: no operation
inline constexpr std::uint8_t MARK_MEASURE_END = 0xF9;
inline constexpr std::uint8_t MARK_DATA_END = 0xFC;
inline constexpr std::uint8_t MAX_TIMING_BYTE = 0xEF;

// Per-slot fields, one array each, declared in the order the song file stores them.
struct Song {
    char trackName[SLOT_COUNT][TRACK_NAME_SIZE + 1] = {};
    std::uint8_t playOn[SLOT_COUNT] = {};
    std::uint8_t channelizeOn[SLOT_COUNT] = {};
    std::uint8_t transposeOn[SLOT_COUNT] = {};
    std::uint8_t velocityOn[SLOT_COUNT] = {};
    std::int8_t channel[SLOT_COUNT] = {-1, -1, -1, -1, -1};  // 0-15, -1 = none (byte 255 in files)
    std::int8_t transposeBy[SLOT_COUNT] = {};                // semitones, -60..+60
    std::int8_t velocityBy[SLOT_COUNT] = {};                 // -96..+96
    std::uint8_t loopOn[SLOT_COUNT] = {};
    std::uint16_t measureCount[SLOT_COUNT] = {};               // measure-end marks in the stream
    std::uint16_t streamLength[SLOT_COUNT] = {2, 2, 2, 2, 2};  // index 1 through the closing 0xFC
    std::uint8_t hasData[SLOT_COUNT] = {};

    std::uint8_t trackStream[SLOT_COUNT][STREAM_SIZE] = {};

    // Run-time positions, not stored in the song file. Slot 0: where the next received byte
    // is stored; slots 1-4: the next byte to hand to the card.
    std::uint16_t streamPos[SLOT_COUNT] = {1, 1, 1, 1, 1};
    // Slot 0: 1 + measure-end marks recorded in this take; slots 1-4: the measure playing.
    std::int16_t measureNow[SLOT_COUNT] = {1, 1, 1, 1, 1};

    // Recorder memory: running status of the incoming data.
    std::uint8_t lastStatus = 0;
    std::uint8_t lastDataCount = 2;  // data bytes that belong to lastStatus (1 or 2)

    // Song settings, in the order the song file stores them first.
    std::uint8_t tempo = 100;          // 8-240 beats per minute
    std::uint8_t beatsPerMeasure = 4;  // 1-16
    std::uint8_t beatUnit = 4;         // 2, 4 or 8
    std::uint8_t thruOn = 1;
    std::uint8_t realTimeOn = 0;
    std::uint8_t bendersOn = 1;
    std::uint8_t midiSync = 0;  // 0 = internal clock, 1 = MIDI clock

    // Song-wide state not stored in the song file.
    std::uint8_t metronomeRecord = 1;
    std::uint8_t metronomePlay = 0;
    char songFileName[SONG_FILE_NAME_SIZE + 1] = "NEW.REC";
};

// Engine flags, written by the interrupt handler (and the command-acknowledge wait) on one
// side and polled by the record and play loops on the other: single bytes and one 16-bit
// word, each written by one side only, so no lock is needed. volatile because the handler
// changes them behind the polling loops' back.
struct EngineFlags {
    volatile std::uint8_t recordMode = 0;
    volatile std::uint8_t recordFull = 0;
    volatile std::uint8_t recordEnded = 0;
    volatile std::uint8_t playEnded = 0;
    volatile std::uint8_t measureEndSeen = 0;
    volatile std::int16_t clockCountdown = 0;
};

// The program's one song and its engine flags.
extern Song song;
extern EngineFlags engine;

// Slot t (0-4) becomes empty: stream 0x00 0xFC (the rest of the buffer keeps its old bytes)
// and every field at its empty value; streamPos and measureNow are left alone.
void clear_slot(int t);
// The "NEW.REC" state. Sends nothing to the card: callers follow it with apply_card_settings.
void new_song();
// Saving the take in the record buffer to track t (1-4).
void save_take_to_track(int t);
// The active-track mask for the card: bit 0 = playOn[1] ... bit 3 = playOn[4].
std::uint8_t active_track_mask();
// Some track 1-4 holds data.
bool any_track_has_data();

// Stepping over items: the length of the item that starts at index i of a stream (1 for an
// overflow, 2 for a measure end or no operation, 3 or 4 for a channel message), 0 at the data
// end or at a byte that starts no item.
int stream_item_length(const std::uint8_t* stream, int i);
// Data bytes that follow a channel status byte: 1 for 0xC0-0xDF, 2 otherwise.
int channel_data_count(std::uint8_t status);

// What walking the first `length` bytes of a stream found.
struct StreamWalk {
    int length = 2;     // through the data end: `length` when whole, the closed length when cut
    int measures = 0;   // measure-end items kept
    bool whole = true;  // the walk met the data end exactly at index `length`
};
// Walks items from index 1 through at most `length` bytes (at most STREAM_SIZE). A stream
// that does not reach its data end at index `length` (a byte that starts no item, a data byte
// of 0x80 or above, an item running past the end, a data end too early) is cut after its last
// whole item and closed with 0x00 0xFC there, inside the buffer.
StreamWalk close_stream(std::uint8_t* stream, int length);
