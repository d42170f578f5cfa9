// Song files on disk (Save and Open of the File menu) and the screen services the song-file
// and MIDI-file commands share: the file-name box, the overwrite question and the status-line
// message.
#pragma once

#include <cstdint>

#include "song.h"

inline constexpr int SONG_PATH_SIZE = 79;

// The folder prefix for listing, loading and saving song files: a drive ("C:") or a folder
// ending in a backslash. Starts as the current drive; only the File menu's Path changes it.
char* song_path();
// The drive whose free space the song-file list shows, an upper-case letter.
char& song_drive();
// DOS's current drive as an upper-case letter.
char current_drive_letter();

// An entry of the name and path boxes: upper case, blanks removed.
void normalise_entry(char* text);
// The FILE_BUFFER_SIZE-byte buffer every file image is assembled in and read into.
std::uint8_t* file_buffer();

// Clears the status line and writes `text` from its first column.
void show_status_message(const char* text);
// The file-name box. `name` holds SONG_FILE_NAME_SIZE + 1 characters; on Enter it gets the
// entry in upper case without blanks (true); Esc leaves it alone (false).
bool prompt_file_name(char* name, const char* example);
// "Overwrite existing file (Y/N)? " on the status line: true for Y or Enter.
bool ask_overwrite();
// The write error: message, bell, two seconds.
void show_write_error();
// After a save: `name` (a path, or a bare name) becomes the name DOS stored the file `path`
// under (DOS cuts a long name to 8.3 without a word), keeping the folder part of `name`.
void take_stored_name(char* name, const char* path);

void save_song_file();
// Loads songPath + name. The song changes only when the whole file was read and passed its
// checks; otherwise it stays as it was and the read error is shown.
void load_song_file(const char* name);
