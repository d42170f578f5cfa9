// syncutil's hot keys: Alt-V shows the version box, e and E open the map editor, wherever the
// window kit reads a key while they are registered.
#pragma once

void install_hot_keys();
void remove_hot_keys();
