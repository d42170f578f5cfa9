// The sequencer: a four-track MIDI recorder and player on the card's intelligent mode.
#include "api/program.h"
#include "colours.h"
#include "kits/text_screen.h"
#include "main_loop.h"
#include "main_screen.h"
#include "mpu_driver.h"
#include "song.h"

namespace {

// Runs at the end and again from the exit chain, so a run-time error also leaves the card
// reset and the vector restored.
void end_routine() {
    if (!card_missing()) send_command(CMD_RESET);
    remove_handler();
    scr_fill(1, 1, 80, 25, 7, 0);
    scr_set_colours(7, 0);
    scr_goto(1, 1);
    scr_cursor_shape(SCR_CURSOR_NORMAL);
    scr_cursor_shape(SCR_CURSOR_SHOWN);
}

}  // namespace

int dos_main(int, char*[]) {
    scr_cursor_shape(SCR_CURSOR_NORMAL);
    scr_cursor_shape(SCR_CURSOR_SHOWN);

    set_card_access();
    install_handler();
    dos_atexit(end_routine);

    choose_colours(scr_monochrome());
    set_normal_colours();
    tableCursor = TableCursor{};
    scr_fill(1, 1, 80, 25, colours.normalFg, colours.normalBg);

    new_song();
    apply_card_settings();

    main_loop();

    end_routine();
    return 0;
}
