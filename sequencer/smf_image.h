// The song as a Standard MIDI File (format 1, 120 ticks per quarter note, the card's own
// clock): a conductor track with the time signature and tempo, then one track chunk for each
// of tracks 1-4 that holds data, the stored events as they are. Pure code over a buffer; the
// disk side is midi_export.cpp.
#pragma once
#include <cstdint>

#include "song.h"

inline constexpr int SMF_HEADER_AND_CONDUCTOR_SIZE = 41;

// Clears `buffer` (`capacity` bytes, at least 41) and writes the file into it. Returns the
// content length; the bytes after it are zero. No byte is written at or past `capacity`: a
// track that would not fit is ended early with its end-of-track event.
int build_smf_image(const Song& from, std::uint8_t* buffer, int capacity);

// Appends the chunk of track t at `at`; returns the new end. A stream that breaks the stream
// grammar ends the chunk at the first item that fits no rule, so a damaged track still gives
// a readable file.
int write_track_chunk(const Song& from, int t, std::uint8_t* buffer, int at, int capacity);

// A standard variable-length quantity (7 bits a byte, most significant first); returns the
// bytes written (1-4) into `out`.
int put_variable_length(std::uint32_t value, std::uint8_t* out);
