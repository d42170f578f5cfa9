/*
 * Turns one list row into the fixed-width texts of an editor line. row_texts has each column
 * filled in turn, and a column that means nothing for the row's kind is filled with blanks, so no
 * old text stays in it. The duration needs more than the row itself: it looks for the matching
 * note-off in the list, then among the held rows. Times are divided by the list's clocks per
 * measure and per beat, so neither may be zero.
 */
#include "event_columns.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Formats into a column of exactly `width` characters: cut when longer, blank-filled when
// shorter.
template <typename... Args>
void column(char* out, int width, const char* format, Args... args) {
    // Text is cut to 63 characters here, before the column's own width is applied.
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    std::memset(out, ' ', static_cast<std::size_t>(width));
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length < static_cast<std::size_t>(width) ? length : width);
    // The buffer must therefore have room for width + 1 characters.
    out[width] = '\0';
}

void blanks(char* out, int width) { column(out, width, "%s", ""); }

const char* event_name(const EventRow& r) {
    switch (r.status & 0xF0) {
    case 0x80: return "Note Off      ";
    // In MIDI a note-on with velocity 0 ends the note, so it is named as a note-off.
    case 0x90: return r.data2 > 0 ? "Note On       " : "Note Off      ";
    case 0xA0: return "Poly Pressure ";
    case 0xB0: return "Control Change";
    case 0xC0: return "Program Change";
    case 0xD0: return "Chan Pressure ";
    case 0xE0: return "Pitch Bend    ";
    default: break;
    }
    // Compared in full, because the switch looked only at the high four bits.
    if (r.status == ROW_MEASURE_END) return "End of Measure";
    if (r.status == ROW_END) return "End of Track  ";
    return "";
}

void time_text(const EventList& list, const EventRow& r, char* out) {
    const std::int32_t perMeasure = list.clocksPerMeasure;
    const std::int32_t perBeat = list.clocksPerBeat;
    if (is_channel_message(r.status)) {
        const std::int32_t inMeasure = r.time % perMeasure;
        // Measures and beats count from 1, clocks from 0. With 480 clocks to a measure and 120 to
        // a beat, time 730 leaves 250 in the measure and shows 2, 3 and 10.
        column(out, TIME_WIDTH, "%4ld    %2ld    %3ld", static_cast<long>(r.time / perMeasure + 1),
               static_cast<long>(inMeasure / perBeat + 1), static_cast<long>(inMeasure % perBeat));
    } else if (r.status == ROW_MEASURE_END) {
        // Nothing is added here: with 480 clocks to a measure, an end at time 480 closes measure
        // 1.
        column(out, TIME_WIDTH, "%4ld", static_cast<long>(r.time / perMeasure));
    } else {
        blanks(out, TIME_WIDTH);
    }
}

void pitch_text(const EventRow& r, char* out) {
    const int kind = r.status & 0xF0;
    if (!is_channel_message(r.status)) {
        blanks(out, PITCH_WIDTH);
    } else if (kind <= 0xA0) {
        // The octave of note 60 is 60 / 12 - 2 = 3; notes 0 to 11 are in octave -2.
        column(out, PITCH_WIDTH, "%3d  %s%2d", r.data1, pitch_class_name(r.data1),
               r.data1 / 12 - 2);
    } else {
        // Pitch bend is what remains for the last choice; its first data byte is the low part of
        // the value.
        const char* name = kind == 0xB0   ? controller_name(r.data1)
                           : kind == 0xC0 ? "Prog"
                           : kind == 0xD0 ? " Val"
                                          : " Lsb";
        column(out, PITCH_WIDTH, "%3d  %s", r.data1, name);
    }
}

void velocity_text(const EventRow& r, char* out) {
    const char* tag = nullptr;
    switch (r.status & 0xF0) {
    case 0x80: tag = "   "; break;
    case 0x90: tag = dynamic_name(r.data2); break;
    case 0xA0: tag = "Val"; break;
    case 0xB0:
        // Controllers 64 to 89 are shown as switches, which are on from value 64 upwards.
        tag = r.data1 >= 64 && r.data1 <= 89 ? (r.data2 >= 64 ? " On" : "Off") : "Val";
        break;
    case 0xE0: tag = "Msb"; break;
    // Program change and channel pressure carry a single data byte, so the tag stays null and the
    // column blank.
    default: break;
    }
    if (tag && is_channel_message(r.status))
        column(out, VELOCITY_WIDTH, "%3d  %s", r.data2, tag);
    else
        blanks(out, VELOCITY_WIDTH);
}

// The time of the first held row that is a note-off of `note`, as the stream will store it
// (never before the rows ahead of it); -1 when there is none.
long held_note_off_time(const EventList& list, std::uint8_t note) {
    long previous = list.eventCount > 1 ? row_at(list, list.eventCount - 1).time : 0;
    for (int k = 0; k < list.heldCount; ++k) {
        const EventRow& h = list.held[k];
        // Keeps the latest time so far: a held row at 90 that follows one at 100 counts as 100.
        if (h.time > previous) previous = h.time;
        if (is_note_off(h) && h.data1 == note) return previous;
    }
    return -1;
}

void duration_text(const EventList& list, int i, const EventRow& r, char* out) {
    if (is_note_on(r)) {
        // 0 means that no row was found. The search of the held rows answers -1 instead, since 0
        // could be a real time.
        const int off = find_note_off(list, i);
        // A note near the end of a full list may have its note-off among the rows held
        // beyond it.
        const long offTime = off != 0 ? static_cast<long>(row_at(list, off).time)
                                      : held_note_off_time(list, r.data1);
        // Without a note-off in either place the mark is shown with no number before it.
        if (offTime >= 0)
            column(out, DURATION_WIDTH, "%5ld \x19", offTime - static_cast<long>(r.time));
        else
            column(out, DURATION_WIDTH, "      \x19");
    } else if (is_note_off(r)) {
        column(out, DURATION_WIDTH, "      \x18");
    } else {
        blanks(out, DURATION_WIDTH);
    }
}

}  // namespace

const char* pitch_class_name(int note) {
    constexpr const char* PITCH_CLASSES[12] = {" C", "C#", " D", "Eb", " E", " F",
                                               "F#", " G", "Ab", " A", "Bb", " B"};
    // The note must not be negative, as the remainder would then index before the table.
    return PITCH_CLASSES[note % 12];
}

const char* controller_name(int number) {
    switch (number) {
    case 1: return "ModW";
    case 2: return "Brth";
    case 4: return "Foot";
    case 5: return "PrtT";
    case 6: return "Data";
    case 7: return " Vol";
    case 8: return " Bal";
    case 10: return " Pan";
    case 11: return " Exp";
    case 64: return "Sust";
    case 65: return "PrtS";
    case 66: return "Sost";
    case 67: return "Soft";
    case 69: return "Frez";
    case 96: return "   +";
    case 97: return "   -";
    // An unnamed controller gets blanks, so the pitch column shows only its number.
    default: return "    ";
    }
}

const char* dynamic_name(int velocity) {
    constexpr const char* DYNAMICS[9] = {"   ", "ppp", " pp", "  p", " mp",
                                         " mf", "  f", " ff", "fff"};
    // Velocity 0 has the blank entry to itself.
    if (velocity <= 0) return DYNAMICS[0];
    // Sixteen velocities share each name: 64 gives 64 / 16 + 1 = 5, mf, and 127 gives 8, fff. The
    // mask keeps larger values inside the table.
    return DYNAMICS[(velocity & 0x7F) / 16 + 1];
}

void row_texts(const EventList& list, int i, RowTexts& out) {
    // The row is read without a check, so i must be a valid list row, counted from 1.
    const EventRow& r = row_at(list, i);
    time_text(list, r, out.time);
    if (is_channel_message(r.status))
        column(out.chan, CHAN_WIDTH, "%2d", (r.status & 0x0F) + 1);
    else
        blanks(out.chan, CHAN_WIDTH);
    column(out.event, EVENT_WIDTH, "%s", event_name(r));
    pitch_text(r, out.pitch);
    velocity_text(r, out.velocity);
    duration_text(list, i, r, out.duration);
}
