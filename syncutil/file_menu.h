// The File menu's Load, Save and Delete, and the file-name question they share.
#pragma once

// At most 69 characters are typed; ".map" may follow.
inline constexpr int FILE_NAME_SIZE = 70;
inline constexpr int PATH_SIZE = 128;

// Asks for a file name: typed (".map" added when it has no extension), or, for an empty line,
// chosen from the drive list and then the file pick list. False when there is none; the kit's
// error number says why (WK_ERR_ESCAPE: the user gave up).
bool ask_file_name(char* name, int size);

void load_map();
void save_map();
void delete_map();
