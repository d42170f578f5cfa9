// The monitor's MIDI decoder: collects incoming bytes into messages and gives, for each byte,
// the text to show for it (often none). Pure: no output of its own, so it is tested alone.
#pragma once
#include <cstdint>

struct MidiDecoder {
    std::uint8_t message[3] = {};  // status, first data byte, second data byte
    std::uint8_t count = 0;        // bytes collected so far, status included
    std::uint8_t needed = 0;       // data bytes the kept status takes; 0 = no status yet
    bool inSysex = false;          // from F0 to F7 or to the next status byte that is not real time
    bool clockShown = false;       // the clock text blinks: shown on every other 0xF8
    bool sensingShown = false;
};

// Long enough for the longest line (the controller line, 64 characters).
inline constexpr int DECODER_TEXT_SIZE = 96;

// Feeds one byte. Writes the text to print for it into `text` (empty when nothing is shown)
// and returns its length.
int decode_byte(MidiDecoder& decoder, std::uint8_t byte, char (&text)[DECODER_TEXT_SIZE]);
