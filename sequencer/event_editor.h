// The event editor: the Edit Track box that the main screen's Events key opens, and the
// editor itself, which shows one track as its event list and writes the list back on Esc.
#pragma once

#include "editor_keys.h"
#include "song.h"

// The editor's list and cursor, kept from one use to the next.
extern EditorState editor;

// The Edit Track box (key E on the main screen). Closing it redraws the track table.
void edit_track_box();
// The editor on track t (1-4).
void edit_track(int t);
// While the editor is open, puts the track it has into `copy` (a copy of the song, for the
// rescue of a program ended by a signal): the list as it stands, or the track as the editor
// found it when the list no longer fits. The song's own stream holds nothing then.
void editor_track_into(Song& copy);
// A bell, then "   Edit Error CODE : TEXT " on row 24 for two seconds; the line stays.
void show_edit_error(int code, const char* text);
