// The six column texts of an event row as the editor shows them, each exactly its column's
// width (longer numbers are cut to it), in the PC character set.
#pragma once

#include "event_list.h"

inline constexpr int TIME_WIDTH = 17;
inline constexpr int CHAN_WIDTH = 2;
inline constexpr int EVENT_WIDTH = 14;
inline constexpr int PITCH_WIDTH = 9;
inline constexpr int VELOCITY_WIDTH = 8;
inline constexpr int DURATION_WIDTH = 7;

struct RowTexts {
    char time[TIME_WIDTH + 1];
    char chan[CHAN_WIDTH + 1];
    char event[EVENT_WIDTH + 1];
    char pitch[PITCH_WIDTH + 1];
    char velocity[VELOCITY_WIDTH + 1];
    char duration[DURATION_WIDTH + 1];
};

// The texts of row i (1 to EVENT_LIST_SIZE); an all-zero row gives blanks only.
void row_texts(const EventList& list, int i, RowTexts& out);

// The name tables.
const char* pitch_class_name(int note);   // " C", "C#", ... " B"
const char* controller_name(int number);  // "ModW", " Vol", ...; 4 blanks when unnamed
const char* dynamic_name(int velocity);   // "ppp" to "fff"; 3 blanks for 0
