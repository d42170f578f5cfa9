/* A tiny reader over libsmf for the export tests: one line per channel event of a Standard
   MIDI File, "TRACK TICKS STATUS DATA1 DATA2" (tracks from 1, absolute ticks, decimal bytes;
   DATA2 is -1 for one-data-byte messages). In C, since libsmf's header includes glib inside
   its extern "C" block, which C++ cannot take. */
#include <smf.h>
#include <stdio.h>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.MID\n", argv[0]);
        return 2;
    }
    smf_t* smf = smf_load(argv[1]);
    if (smf == NULL) return 1;
    for (int t = 1; t <= smf->number_of_tracks; ++t) {
        smf_track_t* track = smf_get_track_by_number(smf, t);
        for (smf_event_t* e = smf_track_get_next_event(track); e != NULL;
             e = smf_track_get_next_event(track)) {
            if (e->midi_buffer_length < 2 || e->midi_buffer[0] < 0x80 || e->midi_buffer[0] > 0xEF)
                continue;
            printf("%d %d %d %d %d\n", t, e->time_pulses, e->midi_buffer[0], e->midi_buffer[1],
                   e->midi_buffer_length > 2 ? e->midi_buffer[2] : -1);
        }
    }
    smf_delete(smf);
    return 0;
}
