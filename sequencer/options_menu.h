// The Options pull-down (key O: metronome mode, tempo, signature) and the Midi pull-down
// (key M: thru, benders, real time, clock source). Each setting goes to the card at once.
#pragma once

void options_menu();
void midi_menu();
void enter_tempo();
void enter_signature();

// The metronome cycle: "Record  " -> "Rec/Play" -> "OFF     " -> "Record  ".
void cycle_metronome();
// The mode as the menu shows it, 8 characters.
const char* metronome_mode_text();
// A whole decimal number from the prompt's text in low..high; false for anything else.
bool parse_whole_number(const char* text, int low, int high, int* value);
