// The intelligent-mode driver: the program's whole contact with the card. Port and line
// set-up, the three transfers, the command-and-acknowledge exchange, the interrupt handler
// and the card set-up from the song settings.
#pragma once
#include <cstdint>

// The card's place on the bus: constants of the program.
inline constexpr std::uint16_t MPU_BASE_ADDRESS = 0x330;
inline constexpr int MPU_IRQ_NUMBER = 2;

inline constexpr std::uint8_t MPU_ACK = 0xFE;
inline constexpr std::uint8_t STATUS_CANNOT_TAKE = 0x40;  // the card cannot take a byte now
inline constexpr std::uint8_t STATUS_NOTHING_TO_READ = 0x80;

// Card commands the sequencer sends.
enum : std::uint8_t {
    CMD_RESET = 0xFF,
    CMD_TEMPO = 0xE0,
    CMD_CLOCKS_PER_BEAT = 0xE4,
    CMD_BEATS_PER_MEASURE = 0xE6,
    CMD_THRU_OFF = 0x88,
    CMD_THRU_ON = 0x89,
    CMD_BENDER_OFF = 0x86,
    CMD_BENDER_ON = 0x87,
    CMD_INTERNAL_CLOCK = 0x80,
    CMD_MIDI_CLOCK = 0x82,
    CMD_NO_REAL_TIME = 0x32,
    CMD_NO_ALL_NOTES_OFF = 0x30,
    CMD_ACTIVE_TRACKS = 0xEC,
    CMD_CLEAR_PLAY_COUNTERS = 0xB8,
    CMD_START_PLAY = 0x0A,
    CMD_CONTINUE_PLAY = 0x0B,
    CMD_STOP_PLAY_MIDI_STOP = 0x05,
    CMD_STOP_PLAY = 0x04,
    CMD_START_RECORD_PLAY = 0x2A,
    CMD_RECORD_STANDBY = 0x20,
    CMD_STOP_RECORD_PLAY = 0x15,
    CMD_STOP_MODE_TIMING = 0x34,
    CMD_STOP_MODE_DATA_ON = 0x8B,
    CMD_STOP_MODE_DATA_OFF = 0x8A,
    CMD_CLOCK_TO_HOST_ON = 0x95,
    CMD_CLOCK_TO_HOST_OFF = 0x94,
    CMD_METRONOME_ON = 0x83,
    CMD_METRONOME_OFF = 0x84,
    CMD_REAL_TIME_AFFECTION_ON = 0x91,
    CMD_REAL_TIME_AFFECTION_OFF = 0x90,
    CMD_WANT_TO_SEND_DATA = 0xD7,
};

// Ports and line derived from the constants; fills in the stream code's card link.
void set_card_access();
void send_data(std::uint8_t byte);
std::uint8_t read_data();
// Writes a command and waits for its acknowledge with the card's line masked, servicing
// whatever else the card sends meanwhile.
void send_command(std::uint8_t command);
void card_interrupt();
void install_handler();
void remove_handler();
void send_tempo();
void send_signature();
void apply_card_settings();

// No card answered a wait: the program says so in one line and ends.
bool card_missing();

// One turn of a loop that waits on an engine flag or counter only the card's interrupt handler
// changes: waits for the next interrupt (HLT), so the flag is looked at again right after the
// handler that may have changed it ran, and the wait costs the host nothing in between.
void card_wait_step();
