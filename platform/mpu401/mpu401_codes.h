// The card's command bytes, the bytes it sends to the host, and its register bits, in one
// place so the device, its logic and the tests all speak the same numbers.
#pragma once
#include <cstdint>

namespace vantor::mpu {

// ---- registers ----
inline constexpr std::uint16_t DATA_OFFSET = 0;
inline constexpr std::uint16_t STATUS_OFFSET = 1;         // read: status; write: command
inline constexpr std::uint8_t STATUS_NO_DATA = 0x80;      // nothing waits for the host
inline constexpr std::uint8_t STATUS_CANNOT_TAKE = 0x40;  // the host must not write now
inline constexpr std::uint8_t STATUS_UNUSED_BITS = 0x3F;  // read back as ones on every card

// ---- bytes to the host (intelligent mode) ----
inline constexpr std::uint8_t MSG_TRACK_REQUEST = 0xF0;  // + track index 0-7
inline constexpr std::uint8_t MSG_OVERFLOW = 0xF8;       // 240 clocks with nothing recorded
inline constexpr std::uint8_t MSG_CONDUCTOR_REQUEST = 0xF9;
inline constexpr std::uint8_t MSG_ALL_END = 0xFC;
inline constexpr std::uint8_t MSG_CLOCK_TO_HOST = 0xFD;
inline constexpr std::uint8_t MSG_ACK = 0xFE;
inline constexpr std::uint8_t MSG_SYSTEM_PREFIX = 0xFF;  // FF then a system message from MIDI IN
// After a timing byte the same values are marks.
inline constexpr std::uint8_t MARK_NOP = 0xF8;
inline constexpr std::uint8_t MARK_MEASURE_END = 0xF9;
inline constexpr std::uint8_t MARK_DATA_END = 0xFC;
inline constexpr std::uint8_t MAX_TIMING = 0xEF;
inline constexpr int OVERFLOW_CLOCKS = 240;
// The UART-mode timer's tick, as the host sees it.
inline constexpr std::uint8_t UART_TICK = 0xFF;

// ---- commands ----
// 0x00-0x2F: three two-bit fields.
inline constexpr std::uint8_t START_STOP_LAST = 0x2F;
inline constexpr int RT_NONE = 0, RT_STOP = 1, RT_START = 2, RT_CONTINUE = 3;  // bits 1-0
inline constexpr int RUN_NONE = 0, RUN_STOP = 1, RUN_START = 2;                // bits 3-2, 5-4

inline constexpr std::uint8_t CMD_NO_ALL_NOTES_OFF = 0x30;
inline constexpr std::uint8_t CMD_NO_REAL_TIME = 0x32;
inline constexpr std::uint8_t CMD_ALL_THRU_OFF = 0x33;
inline constexpr std::uint8_t CMD_TIMING_IN_STOP_MODE = 0x34;
inline constexpr std::uint8_t CMD_MODE_MESSAGES_TO_HOST = 0x35;
inline constexpr std::uint8_t CMD_EXCLUSIVE_THRU = 0x37;
inline constexpr std::uint8_t CMD_COMMON_TO_HOST = 0x38;
inline constexpr std::uint8_t CMD_REAL_TIME_TO_HOST = 0x39;
inline constexpr std::uint8_t CMD_UART_MODE = 0x3F;

inline constexpr std::uint8_t CMD_CLOCK_INTERNAL = 0x80;
inline constexpr std::uint8_t CMD_CLOCK_FSK = 0x81;
inline constexpr std::uint8_t CMD_CLOCK_MIDI = 0x82;
inline constexpr std::uint8_t CMD_METRONOME_ON = 0x83;
inline constexpr std::uint8_t CMD_METRONOME_OFF = 0x84;
inline constexpr std::uint8_t CMD_METRONOME_ACCENT = 0x85;
inline constexpr std::uint8_t CMD_BENDER_OFF = 0x86;
inline constexpr std::uint8_t CMD_BENDER_ON = 0x87;
inline constexpr std::uint8_t CMD_THRU_OFF = 0x88;
inline constexpr std::uint8_t CMD_THRU_ON = 0x89;
inline constexpr std::uint8_t CMD_STOP_MODE_DATA_OFF = 0x8A;
inline constexpr std::uint8_t CMD_STOP_MODE_DATA_ON = 0x8B;
inline constexpr std::uint8_t CMD_MEASURE_END_OFF = 0x8C;
inline constexpr std::uint8_t CMD_MEASURE_END_ON = 0x8D;
inline constexpr std::uint8_t CMD_CONDUCTOR_OFF = 0x8E;
inline constexpr std::uint8_t CMD_CONDUCTOR_ON = 0x8F;
inline constexpr std::uint8_t CMD_AFFECTION_OFF = 0x90;
inline constexpr std::uint8_t CMD_AFFECTION_ON = 0x91;
inline constexpr std::uint8_t CMD_CLOCK_TO_HOST_OFF = 0x94;
inline constexpr std::uint8_t CMD_CLOCK_TO_HOST_ON = 0x95;
inline constexpr std::uint8_t CMD_EXCLUSIVE_TO_HOST_OFF = 0x96;
inline constexpr std::uint8_t CMD_EXCLUSIVE_TO_HOST_ON = 0x97;

inline constexpr std::uint8_t CMD_REQUEST_FIRST = 0xA0;  // 0xA0-0xAF answer one byte after the ACK
inline constexpr std::uint8_t CMD_REQUEST_LAST = 0xAF;
inline constexpr std::uint8_t CMD_PLAY_COUNTER_LAST = 0xA7;  // 0xA0-0xA7: tracks 1-8
inline constexpr std::uint8_t CMD_RECORD_COUNTER = 0xAB;
inline constexpr std::uint8_t CMD_VERSION = 0xAC;
inline constexpr std::uint8_t CMD_REVISION = 0xAD;
inline constexpr std::uint8_t CMD_TEMPO_REQUEST = 0xAF;

inline constexpr std::uint8_t CMD_CLEAR_RELATIVE_TEMPO = 0xB1;
inline constexpr std::uint8_t CMD_CLEAR_PLAY_COUNTERS = 0xB8;
inline constexpr std::uint8_t CMD_CLEAR_PLAY_MAP = 0xB9;
inline constexpr std::uint8_t CMD_CLEAR_RECORD_COUNTER = 0xBA;

inline constexpr std::uint8_t CMD_TIMEBASE_FIRST = 0xC2;  // 0xC0 + timebase / 24
inline constexpr std::uint8_t CMD_TIMEBASE_LAST = 0xC8;

inline constexpr std::uint8_t CMD_WANT_TO_SEND_FIRST =
    0xD0;  // 0xD0-0xD7: a channel message of track 1-8
inline constexpr std::uint8_t CMD_WANT_TO_SEND_LAST = 0xD7;
inline constexpr std::uint8_t CMD_WANT_TO_SEND_SYSTEM = 0xDF;

inline constexpr std::uint8_t CMD_DATA_FIRST = 0xE0;  // 0xE0-0xEF take one data byte after the ACK
inline constexpr std::uint8_t CMD_DATA_LAST = 0xEF;
inline constexpr std::uint8_t CMD_TEMPO = 0xE0;
inline constexpr std::uint8_t CMD_RELATIVE_TEMPO = 0xE1;
inline constexpr std::uint8_t CMD_GRADUATION = 0xE2;
inline constexpr std::uint8_t CMD_MIDI_CLOCKS_PER_BEAT = 0xE4;
inline constexpr std::uint8_t CMD_BEATS_PER_MEASURE = 0xE6;
inline constexpr std::uint8_t CMD_CLOCK_TO_HOST_RATE = 0xE7;
inline constexpr std::uint8_t CMD_ACTIVE_TRACKS = 0xEC;
inline constexpr std::uint8_t CMD_SEND_PLAY_COUNTERS = 0xED;
inline constexpr std::uint8_t CMD_CHANNELS_LOW = 0xEE;   // channels 1-8
inline constexpr std::uint8_t CMD_CHANNELS_HIGH = 0xEF;  // channels 9-16

inline constexpr std::uint8_t CMD_RESET = 0xFF;

// ---- settings after reset ----
inline constexpr int DEFAULT_TEMPO = 100;
inline constexpr int TEMPO_MIN = 8;
inline constexpr int TEMPO_MAX = 250;
inline constexpr int RELATIVE_ONE = 0x40;  // relative tempo 1:1
inline constexpr int DEFAULT_TIMEBASE = 120;
inline constexpr int DEFAULT_MIDI_CLOCKS_PER_BEAT = 12;
inline constexpr int DEFAULT_BEATS_PER_MEASURE = 8;
inline constexpr int DEFAULT_CLOCK_TO_HOST_RATE =
    240;  // in quarter clocks: one 0xFD every 60 clocks
inline constexpr int TRACKS = 8;
inline constexpr int CONDUCTOR = TRACKS;  // the conductor's place where a track index is kept

// ---- MIDI bytes the card itself sends ----
inline constexpr std::uint8_t MIDI_CLOCK = 0xF8;
inline constexpr std::uint8_t MIDI_START = 0xFA;
inline constexpr std::uint8_t MIDI_CONTINUE = 0xFB;
inline constexpr std::uint8_t MIDI_STOP = 0xFC;
inline constexpr std::uint8_t MIDI_SYSEX = 0xF0;
inline constexpr std::uint8_t MIDI_SYSEX_END = 0xF7;
inline constexpr std::uint8_t CONTROLLER_ALL_NOTES_OFF = 0x7B;

// The VANTOR's UART-mode timer message: F0 7D 00 41 56 01 p1 p2 p3 F7, the period
// p1 + 128 p2 + 16384 p3 in microseconds (0 stops the timer).
inline constexpr std::uint8_t TIMER_MESSAGE_HEAD[] = {0xF0, 0x7D, 0x00, 0x41, 0x56, 0x01};
inline constexpr int TIMER_MESSAGE_LENGTH = 10;

}  // namespace vantor::mpu
