#include "record.h"

#include "api/console.h"
#include "colours.h"
#include "count_down.h"
#include "kits/text_screen.h"
#include "main_screen.h"
#include "mpu_driver.h"
#include "recorder.h"
#include "rescue.h"
#include "song.h"
#include "song_file.h"

namespace {

constexpr std::uint8_t SCAN_ESC = 1;
constexpr std::uint8_t SCAN_SPACE = 57;
constexpr std::uint8_t SCAN_R = 19;
constexpr std::uint8_t SCAN_Y = 21;
constexpr int STOP_WAIT_MS = 65000;  // a take stops anyway when no measure end comes
constexpr int SYNC_DATA_END_WAIT_MS = 200;

void count_down() {
    engine.clockCountdown = count_down_messages(song.beatsPerMeasure, song.beatUnit);
    clear_status_line();
    show_status(" One Measure Count Down... ");
    recorder_counting_down(true);
    send_command(CMD_STOP_MODE_TIMING);
    send_command(CMD_CLOCK_TO_HOST_ON);
    const std::int16_t first = engine.clockCountdown;
    while (engine.clockCountdown == first) card_wait_step();
    if (song.metronomeRecord) send_command(CMD_METRONOME_ON);
    send_command(CMD_STOP_MODE_DATA_ON);
    while (engine.clockCountdown > 0) card_wait_step();
    send_command(CMD_START_RECORD_PLAY);
    // From the start's acknowledge on, the card's timing bytes count the take's own clocks.
    recorder_counting_down(false);
    send_command(CMD_CLOCK_TO_HOST_OFF);
    send_command(CMD_STOP_MODE_DATA_OFF);
    clear_status_line();
    show_status(" RECORDING...Press SpaceBar to Stop! ");
    highlight_status(26, 8);
}

void sync_record_start() {
    send_command(CMD_REAL_TIME_AFFECTION_ON);
    send_command(CMD_RECORD_STANDBY);
    clear_status_line();
    show_status(" RECORD MODE...MIDI SYNC...Press SpaceBar to Exit! ");
    highlight_status(40, 8);
}

void stop_recording() {
    send_command(CMD_STOP_RECORD_PLAY);
    if (song.metronomeRecord) send_command(CMD_METRONOME_OFF);
}

void stop_take() {
    if (song.midiSync) {
        engine.recordEnded = 1;
        return;
    }
    clear_status_line();
    show_status("Please wait...");
    engine.measureEndSeen = engine.recordFull;  // a full buffer stops at once
    for (int n = 0; n < STOP_WAIT_MS; ++n) {
        if (engine.measureEndSeen) {
            stop_recording();
            return;
        }
        con_delay_ms(1);
    }
    stop_recording();
}

// The record buffer becomes the new take's: the kept take goes only now.
void begin_take() {
    song.streamPos[RECORD_SLOT] = 1;
    song.measureNow[RECORD_SLOT] = 1;
    song.hasData[RECORD_SLOT] = 0;
    recorder_start_take();
}

// After the stop in MIDI sync: the card sends the take's data end right after the stop when
// the take had started. Waits briefly for it; a take that got bytes but no data end is closed
// here, so that it stays well formed. False when nothing at all was recorded.
bool sync_take_closed() {
    for (int n = 0; n < SYNC_DATA_END_WAIT_MS && !recorder_take_closed(); ++n) con_delay_ms(1);
    if (recorder_take_closed()) return true;
    if (song.streamPos[RECORD_SLOT] <= 1) return false;
    recorder_close_take();
    return true;
}

enum class SaveResult {
    done,
    retake
};

void show_save_prompt() {
    clear_status_line();
    show_status(" SAVE RECORDING to which TRACK  (1 - 4) __?       Retake   <Esc>");
    highlight_status(40, 5);
    highlight_status(57, 1);
    highlight_status(67, 3);
    scr_goto(51, STATUS_ROW);
}

bool confirm_replace() {
    scr_fill(54, STATUS_ROW, STATUS_LAST_COLUMN, STATUS_ROW, colours.normalFg, colours.normalBg);
    show_status_at(54, "REPLACE TRACK?  (Y/N)");
    highlight_status(71, 1);
    highlight_status(73, 1);
    return scr_scan_code(scr_read_key()) == SCAN_Y;
}

SaveResult save_take() {
    if (engine.recordFull) {
        clear_status_line();
        scr_write(STATUS_FIRST_COLUMN, STATUS_ROW,
                  " RECORD BUFFER FULL...Recording Stopped!   <Esc> ", colours.normalBg,
                  colours.normalFg);
        engine.recordFull = 0;
        scr_read_key();
    }
    for (;;) {
        show_save_prompt();
        const std::uint16_t key = scr_read_key();
        const std::uint8_t scan = scr_scan_code(key);
        // Main keyboard digits 1-4 are scan codes 2-5.
        if (scan >= 2 && scan <= 5) {
            const int t = scan - 1;
            const char digit[2] = {static_cast<char>('0' + t), '\0'};
            set_normal_colours();
            scr_write_at_cursor(digit);
            if (song.hasData[t] && !confirm_replace()) continue;
            save_take_to_track(t);
            draw_track_table();
            return SaveResult::done;
        }
        if (scan == SCAN_R) return SaveResult::retake;
        if (scan == SCAN_ESC) return SaveResult::done;
    }
}

}  // namespace

void record_take() {
    for (;;) {
        engine.recordMode = 1;
        for (int t = 1; t <= TRACK_COUNT; ++t) {
            song.streamPos[t] = 1;
            song.measureNow[t] = 1;
        }
        engine.playEnded = 0;
        send_command(CMD_ACTIVE_TRACKS);
        send_data(active_track_mask());
        send_command(CMD_CLEAR_PLAY_COUNTERS);

        engine.recordEnded = 0;
        // A take kept in the record buffer stays there until a new take starts: Esc here
        // leaves it as it was.
        const std::uint16_t keptPos = song.streamPos[RECORD_SLOT];
        const std::int16_t keptMeasure = song.measureNow[RECORD_SLOT];
        draw_mode_field();
        clear_status_line();
        show_status("RECORD READY...Press SpaceBar to Start! ");
        highlight_status(28, 8);
        scr_flush_keys();

        bool started = false;
        while (!engine.recordEnded) {
            if (engine.recordFull) {
                stop_take();
                engine.recordEnded = 1;
                break;
            }
            // Until the space bar the record buffer still holds the last take (for Esc), but
            // the new take will start at measure 1.
            if (started)
                draw_measure_field();
            else
                draw_measure_number(1);
            if (!scr_key_waiting()) continue;
            const std::uint8_t scan = scr_scan_code(scr_read_key());
            if (scan == SCAN_SPACE) {
                if (started) {
                    stop_take();
                } else {
                    begin_take();
                    if (song.midiSync)
                        sync_record_start();
                    else
                        count_down();
                    started = true;
                }
            } else if (scan == SCAN_ESC && !started) {
                song.streamPos[RECORD_SLOT] = keptPos;
                song.measureNow[RECORD_SLOT] = keptMeasure;
                engine.recordMode = 0;
                return;
            }
        }
        if (song.midiSync) {
            send_command(CMD_STOP_RECORD_PLAY);
            send_command(CMD_REAL_TIME_AFFECTION_OFF);
            if (!sync_take_closed()) {
                // The outside device never sent MIDI Start: nothing was recorded, and no
                // track may get a take without its data end.
                engine.recordMode = 0;
                draw_mode_field();
                show_status_message(" Nothing recorded: no MIDI Start came. ");
                hold_status_line();
                return;
            }
        }
        song.hasData[RECORD_SLOT] = 1;
        note_new_take();
        draw_measure_field();
        if (save_take() == SaveResult::retake) continue;
        engine.recordMode = 0;
        return;
    }
}
