/*
 * Sorts one card byte by value: it is stored, played, noted in the shared engine state, or
 * reported as unknown.
 */
#include "card_dispatch.h"

#include "card_link.h"
#include "play_track.h"
#include "recorder.h"
#include "song.h"

void process_card_byte(std::uint8_t b) {
    if (b <= MAX_TIMING_BYTE) {
        record_timed_item(b);
    } else if (b >= 0xF0 && b <= 0xF3) {
        // 0xF0 to 0xF3 become tracks 1 to 4.
        play_track(b - 0xF0 + 1);
    } else if (b == MARK_OVERFLOW) {
        record_overflow();
    } else if (b == 0xFC) {
        engine.playEnded = 1;
    } else if (b == 0xFD) {
        engine.clockCountdown = static_cast<std::int16_t>(engine.clockCountdown - 1);
    } else {
        report_unknown("Unknown Data Process_MPU_Data: ", b);
    }
}
