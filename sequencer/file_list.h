// The song-file list of the File menu's Open: up to 40 names in five columns of eight, with
// the free space of the song drive, and the highlight bar that picks one.
#pragma once

inline constexpr int FILE_LIST_MAX = 40;

// Draws the list of songPath + "*" + extension. The screen under it is saved the first time
// and kept saved while the list stays up.
void list_song_files(const char* title, const char* extension);
// Puts back the screen under the list, if it is up.
void close_song_list();
// The picker: true with the name under the bar in `name` (13 characters), false for Esc or
// an empty cell.
bool pick_song_file(char* name);
// The bar's next position for a key, as the picker moves it (positions 1-40).
int next_pick_position(int position, int scan, int fileCount);
