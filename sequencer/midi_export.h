// The File menu's "MIDI file": the song written as a Standard MIDI File.
#pragma once

// The name of the last export, "MIDIFILE.MID" at first; used as typed, without the song path.
char* export_name();
void export_midi_file();
