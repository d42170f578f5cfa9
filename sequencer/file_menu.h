// The File pull-down (key F; F2 and F3 push "FS" and "FO"): New, Open, Save, Path, DOS shell,
// MIDI file and Quit.
#pragma once

// Runs the menu until a command closes it; true when the user chose to quit the program.
bool file_menu();
void new_song_command();
void open_song();
void enter_path();
// The Path rules for an entry already in upper case without blanks.
void apply_path_entry(const char* entry);
