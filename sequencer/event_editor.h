// The event editor: the Edit Track box that the main screen's Events key opens, and the
// editor itself, which shows one track as its event list and writes the list back on Esc.
#pragma once

#include "editor_keys.h"

// The editor's list and cursor, kept from one use to the next.
extern EditorState editor;

// The Edit Track box (key E on the main screen). Closing it redraws the track table.
void edit_track_box();
// The editor on track t (1-4).
void edit_track(int t);
// A bell, then "   Edit Error CODE : TEXT " on row 24 for two seconds; the line stays.
void show_edit_error(int code, const char* text);
