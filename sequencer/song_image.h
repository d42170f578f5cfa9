// The song file as bytes: the straight little-endian image of the song memory that Save writes
// and Open reads. Pure code over a buffer; the disk side is song_file.cpp.
//
// Layout: the seven song settings, the five names (a length byte and 20 characters each), the
// eight per-slot byte arrays, measureCount and streamLength as 16-bit words, hasData, then the
// streams of tracks 1-4 (the record buffer's stream is not kept), zero-padded to whole
// 128-byte records.
#pragma once
#include <cstdint>

#include "song.h"

inline constexpr int SONG_HEADER_SIZE = 177;
inline constexpr int FILE_RECORD_SIZE = 128;
// One buffer holds a whole file either way; the largest song file is 264 records (33 792
// bytes) and the largest MIDI file stays below it too, so 50 000 leaves room to spare.
inline constexpr int FILE_BUFFER_SIZE = 50000;

// Offsets of the fields in the header.
inline constexpr int SONG_OFFSET_NAMES = 7;
inline constexpr int SONG_NAME_FIELD_SIZE = 1 + TRACK_NAME_SIZE;
inline constexpr int SONG_OFFSET_PLAY_ON = 112;
inline constexpr int SONG_OFFSET_CHANNEL = 132;
inline constexpr int SONG_OFFSET_MEASURE_COUNT = 152;
inline constexpr int SONG_OFFSET_STREAM_LENGTH = 162;
inline constexpr int SONG_OFFSET_HAS_DATA = 172;

// Bytes in whole records that hold `contentBytes` (at least one record).
int record_bytes(int contentBytes);

// Clears `buffer` (FILE_BUFFER_SIZE bytes) and lays the song out in it. Returns the content
// length, 177 + the four stored stream lengths; the bytes up to record_bytes() of it are zero.
// A stream length above STREAM_SIZE is cut to the buffer (the song invariants forbid it).
int build_song_image(const Song& from, std::uint8_t* buffer);

// Why a file was refused; SONG_IMAGE_OK when every check passed.
enum SongImageCheck : int {
    SONG_IMAGE_OK = 0,
    SONG_IMAGE_SHORT_HEADER,     // fewer than 177 bytes
    SONG_IMAGE_BAD_FLAG,         // thruOn, realTimeOn, bendersOn or midiSync above 1
    SONG_IMAGE_BAD_NAME,         // a length byte above 20, or a zero inside the name
    SONG_IMAGE_STREAM_TOO_LONG,  // a track's streamLength above STREAM_SIZE
    SONG_IMAGE_STREAMS_CUT,      // the streams run past the bytes read
    SONG_IMAGE_TOO_LONG,         // more bytes than the file buffer holds
    SONG_IMAGE_BAD_SETTING,      // tempo, beats or beat unit the program cannot set
    SONG_IMAGE_BAD_TRACK_FIELD,  // a per-slot flag, channel, offset, length or count out of range
};

// Checks `size` bytes read from a file. Nothing else of a file is trusted: whatever passes is
// safe to take, and every file build_song_image writes passes. Every setting and per-slot
// field must be one the program itself can set (tempo 8-240, 1-16 beats of 2, 4 or 8, flags
// 0 or 1, channel none or 0-15 and none when channelizing is off... ), and a whole stream must
// hold as many measure ends as its count says. A damaged stream passes: taking it cuts it.
SongImageCheck check_song_image(const std::uint8_t* image, int size);

// Takes a checked image into `into`: every slot first becomes the empty stream 0x00 0xFC with
// the rest of its buffer zero, then the settings, the per-slot fields and the streams of
// tracks 1-4 are copied. A stream that does not end in its data end at its stored length is
// cut after its last whole item and closed (close_stream), its length and measure count taken
// from what is kept. Returns the tracks cut, bit t - 1 for track t. streamPos, measureNow,
// the metronome flags and songFileName are left alone.
int take_song_image(const std::uint8_t* image, Song& into);
