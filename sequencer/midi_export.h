// The File menu's "MIDI file": the song written as a Standard MIDI File.
#pragma once

void export_midi_file();
