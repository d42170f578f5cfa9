// The sequencer: a four-track MIDI recorder and player on the card's intelligent mode.
#include "api/pc.h"
#include "api/program.h"
#include "colours.h"
#include "kits/text_screen.h"
#include "main_loop.h"
#include "main_screen.h"
#include "mpu_driver.h"
#include "rescue.h"
#include "song.h"

namespace {

constexpr std::uint8_t CTRL_BREAK_VECTOR = 0x1B;  // the BIOS's, on Ctrl-Break
constexpr std::uint8_t CTRL_C_VECTOR = 0x23;      // DOS's, on Ctrl-C

isr_t oldCtrlBreak = nullptr;
isr_t oldCtrlC = nullptr;

// The program's own Ctrl-Break handlers do nothing: Ctrl-C and Ctrl-Break must not end the
// program with unsaved takes; the main loop reads them as keys and asks the quit question.
void ignore_break() {}

void hook_break() {
    oldCtrlBreak = dos_get_vector(CTRL_BREAK_VECTOR);
    oldCtrlC = dos_get_vector(CTRL_C_VECTOR);
    dos_set_vector(CTRL_BREAK_VECTOR, ignore_break);
    dos_set_vector(CTRL_C_VECTOR, ignore_break);
}

void unhook_break() {
    if (oldCtrlC == nullptr) return;
    dos_set_vector(CTRL_BREAK_VECTOR, oldCtrlBreak);
    dos_set_vector(CTRL_C_VECTOR, oldCtrlC);
    oldCtrlC = nullptr;
}

// Runs at the end and again from the exit chain, so a run-time error also leaves the card
// reset and the vector restored.
void end_routine() {
    if (!card_missing()) send_command(CMD_RESET);
    remove_handler();
    unhook_break();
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
    hook_break();
    install_rescue();
    mark_song_kept();

    main_loop();

    end_routine();
    return 0;
}
