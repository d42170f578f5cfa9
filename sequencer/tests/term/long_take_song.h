// A song whose track 1 is a take longer than the editor's list, as a keyboard's wheel and
// aftertouch leave it: a run of modulation events of one value, then a run of aftertouch, one
// clock apart with measure ends, then a few notes, which lie beyond the list.
#pragma once
#include <string>

inline constexpr int LONG_TAKE_MODULATION = 1100;  // controller 1, value 5
inline constexpr int LONG_TAKE_AFTERTOUCH = 1150;
inline constexpr int LONG_TAKE_NOTES = 8;  // note 60, velocity 100, held for 60 clocks
inline constexpr int LONG_TAKE_NOTE = 60;
// The measure ends inside the runs (one every 480 clocks) and the last one after the notes.
inline constexpr int LONG_TAKE_MEASURES = (LONG_TAKE_MODULATION + LONG_TAKE_AFTERTOUCH) / 480 + 1;
// 4 bytes per modulation event, 3 per aftertouch, 2 per measure end, 8 per note (note-on and
// note-off), the data end.
inline constexpr int LONG_TAKE_STREAM_LENGTH = LONG_TAKE_MODULATION * 4 + LONG_TAKE_AFTERTOUCH * 3 +
                                               LONG_TAKE_MEASURES * 2 + LONG_TAKE_NOTES * 8 + 2;

// The song file's bytes (whole records), as Save would write them.
std::string long_take_song_file();
