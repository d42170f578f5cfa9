// syncutil: the sync box's tempo-map utility. The start sequence; every end goes through
// fatal_exit (frame.h).
#include <cstdint>
#include <cstdlib>

#include "api/program.h"
#include "colours.h"
#include "frame.h"
#include "hot_keys.h"
#include "kits/window_kit.h"
#include "map_dialogs.h"
#include "map_windows.h"
#include "menus.h"
#include "message_boxes.h"
#include "sync_link.h"

namespace {

void redraw_all() { redraw_screen(SHOW_ALL); }

void connect_link_to_screens() {
    LinkUi ui;
    ui.showStatus = show_status;
    ui.closeStatus = close_status;
    ui.showError = show_error;
    ui.showInfo = show_info;
    ui.askClearMap = clear_map;
    ui.redrawAll = redraw_all;
    ui.fatalExit = fatal_exit;
    set_link_ui(ui);
}

}  // namespace

int dos_main(int argc, char* argv[]) {
    // The last argument, if any, is the card's port address in hexadecimal; 0 means 0x330.
    std::uint16_t port = 0;
    if (argc > 1) port = static_cast<std::uint16_t>(std::strtoul(argv[argc - 1], nullptr, 16));

    take_over_machine();
    if (!wk_setup()) fatal_exit("No Screen...so you can't read this anyway!");
    if (!keep_start_screen()) fatal_exit("Problem saving screen");
    wk_cursor_hide();
    setup_screen();
    build_menus();
    title_box();
    connect_link_to_screens();
    open_midi_link(port);
    install_hot_keys();
    install_break_key();
    clear_map();
    open_map_windows();
    run_menus();
}
