// A song that keeps the card and the program busy: four tracks of sixteenth notes, all on and
// looping, at tempo 200, laid out by the sequencer's own song-file code so that Open takes it
// as any saved song.
#pragma once
#include <string>

inline constexpr int DENSE_TEMPO = 200;
inline constexpr int DENSE_MEASURES = 4;
// Per measure: the first note-on (4 bytes), fifteen note-off/note-on pairs (8 bytes each), the
// last note-off (4) and the measure end (2); then the data end (2).
inline constexpr int DENSE_STREAM_LENGTH = DENSE_MEASURES * (4 + 15 * 8 + 4 + 2) + 2;

// The song file's bytes (whole records), as Save would write them.
std::string dense_song_file();
