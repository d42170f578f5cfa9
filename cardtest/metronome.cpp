// Metronome output: the card clicks until the user presses a key and says whether it was heard.
#include <cstdint>

#include "api/console.h"
#include "card_kinds.h"
#include "cardtest.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"

namespace {
// The metronome clicks from the card's clock. The VANTOR (every revision identification takes
// for one) needs that clock started with a MIDI start, the real-time bytes kept off MIDI OUT
// so that nothing attached starts playing.
constexpr std::uint8_t MIDI_START = 0x02;  // start/stop bits 0-1 = 10: MIDI start alone
}  // namespace

void test_metronome() {
    new_screen();
    con_puts("Now ready to test metronome output.  Please connect an audio cable from the\n");
    con_puts("metronome output on the VANTOR to an amplifier.\n");
    prompt("\n\n\n\nPress any key to continue, ESC to abort.");
    erase_prompt_line();
    con_puts("Testing metronome.  Press any key to stop.\n");

    if (is_vantor_revision(mpu_cmd(MPU_CMD_REQUEST_REVISION))) {
        mpu_cmd(MPU_CMD_NO_REAL_TIME);
        mpu_cmd(MIDI_START);
    }
    mpu_cmd(MPU_CMD_METRONOME_OFF);
    mpu_cmd(MPU_CMD_METRONOME_ON);
    read_key();  // any key stops it, ESC included
    mpu_cmd(MPU_CMD_METRONOME_OFF);

    if (ask("\nDid you hear clicking sounds? (Y/N):")) {
        con_puts("\n\nMetronome OK!\n\n\n\n");
    } else {
        testFailed = true;
        con_puts("\n\nMetronome failed!  Please check your connections and run the diagnostics "
                 "again.\n\n\n\n");
    }
    prompt("Press any key to continue, ESC to abort.");
}
