// syncutil's hot keys: Alt-V shows the version box, e and E open the map editor, wherever the
// window kit reads a key while they are registered.
#pragma once

void install_hot_keys();
void remove_hot_keys();
// Ctrl-C asks the quit question wherever the kit reads a key, as the terminal's users expect
// it to end the program, but without losing the map unasked. Registered once, for good.
void install_break_key();
