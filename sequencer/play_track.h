// Answering the card's track data requests from the track streams, with each track's
// channel, transposition and velocity applied on the way out.
#pragma once
#include <cstdint>

// One data request for track t (1-4): hands the item at streamPos[t] to the card.
void play_track(int t);
// The note number after transposition: below 0 becomes 1, above 127 becomes 127.
std::uint8_t transpose_note(int note, int transposeBy);
// A note-on velocity after the offset, kept within 1-127 so it never turns into a note-off.
std::uint8_t offset_velocity(int velocity, int velocityBy);

// Where the song is heard during playback: the measure of the track furthest into the song,
// moved on when the card asks for the item after a measure end (which it does on the bar line
// itself, not when it takes the mark ahead of time). A bar line after which a track has only
// its data end left is not counted, so the end of the song shows its last measure; a track
// that loops is back in its measure 1.
void play_position_reset();
int heard_measure();
