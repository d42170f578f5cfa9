// The MPU-401 register interface as the suite uses it: the two ports, the status bits, the
// acknowledgement and the commands the programs send. Every program includes this one header
// rather than spelling the numbers again.
#pragma once
#include <cstdint>

// ---- ports ------------------------------------------------------------------------------------
inline constexpr std::uint16_t MPU_DEFAULT_BASE = 0x330;  // the card's factory jumper setting
inline constexpr std::uint16_t MPU_DATA_OFFSET = 0;       // data port: the base address
inline constexpr std::uint16_t MPU_STATUS_OFFSET = 1;     // status (read) / command (write)

// ---- status bits (only these two mean anything; the others read back as ones) -------------------
inline constexpr std::uint8_t MPU_STATUS_CANNOT_TAKE = 0x40;      // set: do not write a byte now
inline constexpr std::uint8_t MPU_STATUS_NOTHING_WAITING = 0x80;  // set: no byte to read

// ---- bytes from the card ------------------------------------------------------------------------
inline constexpr std::uint8_t MPU_ACK = 0xFE;  // every command is acknowledged with this

// Requests 0xA0-0xAF send one answer byte after their acknowledgement.
inline constexpr std::uint8_t MPU_REQUEST_FIRST = 0xA0;
inline constexpr std::uint8_t MPU_REQUEST_LAST = 0xAF;

// Intelligent-mode messages to the host.
inline constexpr std::uint8_t MPU_MSG_TRACK_REQUEST_FIRST = 0xF0;  // tracks 1-8: 0xF0-0xF7
inline constexpr std::uint8_t MPU_MSG_TIMING_OVERFLOW = 0xF8;
inline constexpr std::uint8_t MPU_MSG_MEASURE_END = 0xF9;
inline constexpr std::uint8_t MPU_MSG_ALL_END = 0xFC;
inline constexpr std::uint8_t MPU_MSG_CLOCK_TO_HOST = 0xFD;

// ---- commands -------------------------------------------------------------------------------------
inline constexpr std::uint8_t MPU_CMD_RESET = 0xFF;
inline constexpr std::uint8_t MPU_CMD_UART_MODE = 0x3F;  // left only by a reset
inline constexpr std::uint8_t MPU_CMD_REQUEST_VERSION = 0xAC;
inline constexpr std::uint8_t MPU_CMD_REQUEST_REVISION = 0xAD;

// Start/stop: the MIDI real-time message sent in bits 0-1 (1 stop, 2 start, 3 continue), play
// in bits 2-3 and record in bits 4-5 (1 stop, 2 start; record 0 with play 2 = standby).
inline constexpr std::uint8_t MPU_CMD_MIDI_START_ONLY = 0x02;    // the card's clock runs, no play
inline constexpr std::uint8_t MPU_CMD_STOP_PLAY_QUIETLY = 0x04;  // no MIDI Stop sent
inline constexpr std::uint8_t MPU_CMD_STOP_PLAY = 0x05;
inline constexpr std::uint8_t MPU_CMD_START_PLAY = 0x0A;
inline constexpr std::uint8_t MPU_CMD_CONTINUE_PLAY = 0x0B;
inline constexpr std::uint8_t MPU_CMD_STOP_RECORD = 0x11;
inline constexpr std::uint8_t MPU_CMD_STOP_OVERDUB = 0x15;
inline constexpr std::uint8_t MPU_CMD_RECORD_STANDBY = 0x20;
inline constexpr std::uint8_t MPU_CMD_START_RECORD = 0x22;
inline constexpr std::uint8_t MPU_CMD_START_OVERDUB = 0x2A;

inline constexpr std::uint8_t MPU_CMD_NO_ALL_NOTES_OFF = 0x30;
inline constexpr std::uint8_t MPU_CMD_NO_REAL_TIME = 0x32;
inline constexpr std::uint8_t MPU_CMD_ALL_THRU_OFF = 0x33;
inline constexpr std::uint8_t MPU_CMD_TIMING_BYTE_IN_STOP = 0x34;

inline constexpr std::uint8_t MPU_CMD_INTERNAL_CLOCK = 0x80;
inline constexpr std::uint8_t MPU_CMD_MIDI_CLOCK = 0x82;
inline constexpr std::uint8_t MPU_CMD_METRONOME_ON = 0x83;
inline constexpr std::uint8_t MPU_CMD_METRONOME_OFF = 0x84;
inline constexpr std::uint8_t MPU_CMD_BENDER_OFF = 0x86;
inline constexpr std::uint8_t MPU_CMD_BENDER_ON = 0x87;
inline constexpr std::uint8_t MPU_CMD_THRU_OFF = 0x88;
inline constexpr std::uint8_t MPU_CMD_THRU_ON = 0x89;
inline constexpr std::uint8_t MPU_CMD_DATA_IN_STOP_OFF = 0x8A;
inline constexpr std::uint8_t MPU_CMD_DATA_IN_STOP_ON = 0x8B;
inline constexpr std::uint8_t MPU_CMD_MEASURE_END_OFF = 0x8C;
inline constexpr std::uint8_t MPU_CMD_REAL_TIME_AFFECTION_OFF = 0x90;
inline constexpr std::uint8_t MPU_CMD_REAL_TIME_AFFECTION_ON = 0x91;
inline constexpr std::uint8_t MPU_CMD_CLOCK_TO_HOST_OFF = 0x94;
inline constexpr std::uint8_t MPU_CMD_CLOCK_TO_HOST_ON = 0x95;
inline constexpr std::uint8_t MPU_CMD_CLEAR_PLAY_COUNTERS = 0xB8;
inline constexpr std::uint8_t MPU_CMD_CLEAR_PLAY_MAP = 0xB9;
inline constexpr std::uint8_t MPU_CMD_WANT_TO_SEND_DATA = 0xD7;   // followed by one MIDI message
inline constexpr std::uint8_t MPU_CMD_SET_TEMPO = 0xE0;           // followed by the tempo
inline constexpr std::uint8_t MPU_CMD_CLOCKS_PER_BEAT = 0xE4;     // followed by the count
inline constexpr std::uint8_t MPU_CMD_BEATS_PER_MEASURE = 0xE6;   // followed by the count
inline constexpr std::uint8_t MPU_CMD_CLOCK_TO_HOST_RATE = 0xE7;  // followed by the count
inline constexpr std::uint8_t MPU_CMD_ACTIVE_TRACKS = 0xEC;       // followed by the track mask
