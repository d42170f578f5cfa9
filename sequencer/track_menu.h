// The Tracks pull-down (key T): Copy a slot to a track, Delete a track, Zap every slot, View
// a track's stream as numbers; and naming a track from the Name column.
#pragma once

void tracks_menu();
void copy_track();
void delete_track();
void zap_tracks();
void view_track(int t);
// The name box over track t's name cell (Enter in the Name column); the caller redraws the table.
void name_track(int t);

// Copying slot s (0 = the record buffer, taken as the last take) to track d (1-4).
void copy_slot(int s, int d);
