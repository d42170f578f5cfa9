// Standard MIDI Files as small as the ALSA tests need: a one-track file of messages at given
// milliseconds (for aplaymidi to play), and every message of a file with its time in
// milliseconds (what arecordmidi recorded).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vantor::testing {

struct TimedMessage {
    double ms = 0;  // from the start of the file
    std::vector<std::uint8_t> bytes;
};

// Format 0, one tick a millisecond; System Exclusive messages start with F0 and end with F7.
bool write_midi_file(const std::string& path, const std::vector<TimedMessage>& messages);

// Every channel and System Exclusive message of every track, in time order, its time from the
// file's tempo map (ticks per quarter note only). Empty with `error` set when the file is bad.
std::vector<TimedMessage> read_midi_file(const std::string& path, std::string& error);

}  // namespace vantor::testing
