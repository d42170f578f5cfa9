// The measure-range edits and the controller and pitch-bend extraction, over the event list.
// Callers check the entries first (range_dialog.cpp); these only apply them. Measure-end and
// end rows are never changed or erased. Each works on the whole track: the list and the rows
// held beyond it, at the times the stream stores them; moved rows are sorted over the whole
// track, and rows erased from the list make room for held rows to move up into it.
#pragma once

#include "event_list.h"

inline constexpr int LAST_RANGE_MEASURE = 255;

// Rows whose time lies from (first - 1) measures to the end of measure `last`.
struct MeasureRange {
    std::int32_t from = 0;
    std::int32_t to = -1;  // the last clock inside
};
MeasureRange measure_range(const EventList& list, int first, int last);

// Every channel message in the range goes to `channel` (1-16).
void channelize(EventList& list, int first, int last, int channel);
// Note numbers of the note-offs and note-ons in the range move by `interval`, kept in 0-127.
void transpose(EventList& list, int first, int last, int interval);
// Note-on velocities (above 0) in the range change by `offset`, kept in 1-127, so no note-on
// turns into a note-off.
void modify_velocity(EventList& list, int first, int last, int offset);
// Note-ons in the range move to the nearest point of a `clock` grid counted from the start of
// the track (a remainder of half the clock rounds down); each note's note-off moves with it.
// The whole range is walked, so a note-off moved past its end does not stop later notes.
void quantize(EventList& list, int first, int last, int clock);
// Note-offs in the range move by `offset` clocks, never below clock 1.
void modify_duration(EventList& list, int first, int last, int offset);

// Extraction, over the whole track and every channel.
void delete_controller(EventList& list, int number);
// Erases each event of the controller whose value repeats the one before it; the value before
// the first counts as 99.
void thin_controller(EventList& list, int number);
void delete_pitch_bend(EventList& list);
// The same over pitch bends, comparing the most significant byte; the one before the first
// counts as 0.
void thin_pitch_bend(EventList& list);

// An entry of a dialog field: blanks removed, then a whole number, a sign allowed. False for
// an empty entry, anything else, or a number outside low..high.
bool parse_entry(const char* text, int low, int high, int* value);
// The entry without its blanks is empty.
bool entry_is_empty(const char* text);
