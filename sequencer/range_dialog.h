// The dialogs of the editor's commands: the measure-range dialog that Channelize, Transpose,
// Velocity Modify, Quantize and Duration Modify share, and the Extract Data menu.
#pragma once

#include "event_list.h"

enum RangeCommand : int {
    RANGE_CHANNELIZE,
    RANGE_TRANSPOSE,
    RANGE_VELOCITY,
    RANGE_QUANTIZE,
    RANGE_DURATION,
};

// Asks the range and the value, then applies the command to the list. `lastMeasure` is the
// default last measure (the track's measure count when the editor opened).
void range_command(RangeCommand command, EventList& list, int lastMeasure);
void extract_data_menu(EventList& list);
