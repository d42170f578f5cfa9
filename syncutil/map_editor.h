// The entry editor: moves a cursor over the tempo entries and changes them, until Esc.
#pragma once

void edit_map();
