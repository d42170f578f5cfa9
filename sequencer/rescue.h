// The song's rescue when a signal ends the program (the terminal closed, the system shutting
// down): with changes since the last New, Open or Save, the song in memory is written beside
// the song file as NAME.RES, and the next start says that such a file is there.
#pragma once

#include "song.h"

inline constexpr const char* RESCUE_EXTENSION = ".RES";

// The song as it is now counts as kept (after New, Open and Save).
void mark_song_kept();
// A take was recorded: until the next Save, it counts as a change.
void note_new_take();
// Something changed in `now` (the song, or a copy of it) since the song was last kept.
bool song_changed(const Song& now);
// Registers the rescue with the platform.
void install_rescue();
// The name of the rescue file for the current song: songPath + the name's base + ".RES", or
// while that is taken by an earlier rescue, the base cut to seven characters and 1 to 9.
void rescue_file_name(char* out, int size);
// What write_rescue_file does when the song has not changed since it was kept.
inline constexpr int RESCUE_UNCHANGED = -1;
// Writes the rescue file when the song changed: DOS_OK when it was written, RESCUE_UNCHANGED,
// or the DOS error that kept it from being written.
int write_rescue_file();
// At start, on the main screen: says on the status line that a rescue file is in songPath.
void announce_rescue_files();
