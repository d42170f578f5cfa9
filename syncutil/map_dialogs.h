// The small dialogs behind the Song Map and SMPTE menus that set the map's other fields, and
// the question before the map is cleared.
#pragma once

void enter_time_sig();
void enter_start_time();
void enter_offset();
void enter_user_bits();
void choose_frame_format();
void choose_start_type();
void choose_stop_type();

// The first call takes the image from the heap (the program ends with "Insufficient memory"
// when there is none) and fills in the default map without asking; later calls ask "Clear map:
// Are you sure?" and on Y put the default map back and redraw the screen.
void clear_map();
