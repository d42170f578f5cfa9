#include "play.h"

#include "api/console.h"
#include "kits/text_screen.h"
#include "main_screen.h"
#include "mpu_driver.h"
#include "play_track.h"
#include "song.h"

namespace {

constexpr std::uint8_t SCAN_SPACE = 57;
constexpr int SUSTAIN_PEDAL = 64;

void show_playing() {
    clear_status_line();
    show_status("PLAYING...Press SpaceBar to Stop! ");
    highlight_status(23, 8);
}

// The space bar during playback.
void pause_play() {
    if (song.midiSync) {
        engine.playEnded = 1;
        return;
    }
    send_command(CMD_STOP_PLAY_MIDI_STOP);
    if (song.metronomePlay) send_command(CMD_METRONOME_OFF);
    clear_status_line();
    show_status("Press SpaceBar to CONTINUE PLAY...    <Esc>");
    highlight_status(13, 8);
    highlight_status(46, 3);
    scr_goto(41, STATUS_ROW);
    // Notes held by the pedal when the card stopped would hang on: release it everywhere.
    con_delay_ms(50);
    for (int channel = 0; channel < 16; ++channel) {
        send_command(CMD_WANT_TO_SEND_DATA);
        send_data(static_cast<std::uint8_t>(0xB0 + channel));
        send_data(SUSTAIN_PEDAL);
        send_data(0);
        con_delay_ms(25);
    }
    scr_flush_keys();
    if (scr_scan_code(scr_read_key()) == SCAN_SPACE) {
        // No counter clear before it: the card goes on from where it stopped. The metronome
        // first, so that the first beat after the pause has its click.
        if (song.metronomePlay) send_command(CMD_METRONOME_ON);
        send_command(CMD_CONTINUE_PLAY);
        show_playing();
        return;
    }
    engine.playEnded = 1;
}

}  // namespace

void play_song() {
    const std::uint8_t mask = active_track_mask();
    if (!any_track_has_data() || mask == 0) return;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        song.streamPos[t] = 1;
        song.measureNow[t] = 1;
    }
    play_position_reset();
    engine.playEnded = 0;
    clear_status_line();
    if (song.midiSync) {
        show_status("PLAY MODE...MIDI SYNC...Press SpaceBar to Exit! ");
    } else {
        show_status("PLAYING...Press SpaceBar to Stop! ");
        highlight_status(23, 8);
    }
    send_command(CMD_ACTIVE_TRACKS);
    send_data(mask);
    if (song.midiSync) {
        send_command(CMD_REAL_TIME_AFFECTION_ON);
    } else {
        send_command(CMD_CLEAR_PLAY_COUNTERS);
        // The metronome first: started after the card, the song's first beat has no click.
        if (song.metronomePlay) send_command(CMD_METRONOME_ON);
        send_command(CMD_START_PLAY);
    }
    scr_flush_keys();
    while (!engine.playEnded) {
        draw_measure_field();
        if (!scr_key_waiting()) continue;
        if (scr_scan_code(scr_read_key()) == SCAN_SPACE) pause_play();
    }
    if (song.midiSync) {
        send_command(CMD_STOP_PLAY);
        send_command(CMD_REAL_TIME_AFFECTION_OFF);
    } else {
        send_command(CMD_STOP_PLAY_MIDI_STOP);
        if (song.metronomePlay) send_command(CMD_METRONOME_OFF);
    }
    song.measureNow[1] = 1;
    play_position_reset();
}
