// syncutil until its screens arrive: opens the card, builds the default map, sends it to the
// sync box and fetches the box's map back, reporting on the console.
#include <cstdio>
#include <cstdlib>

#include "api/console.h"
#include "api/program.h"
#include "sync_link.h"
#include "tempo_map.h"

namespace {

void print_line(const char* text) { con_printf("%s\n", text); }

void end_program(const char* text) {
    close_midi_link();
    if (text != nullptr) std::fprintf(stderr, "\nFATAL - %s\n", text);
    dos_exit(0);
}

}  // namespace

int dos_main(int argc, char* argv[]) {
    std::uint16_t port = 0;
    if (argc > 1) port = static_cast<std::uint16_t>(std::strtoul(argv[argc - 1], nullptr, 16));

    LinkUi ui;
    ui.showStatus = print_line;
    ui.showError = print_line;
    ui.showInfo = print_line;
    ui.fatalExit = end_program;
    set_link_ui(ui);

    if (!open_midi_link(port)) end_program("MPU error");
    if (!allocate_map_image()) end_program("Insufficient memory");
    fill_default_map();
    (void)send_message_for_item(ITEM_SEND_MAP);
    const GetMapResult result = get_map();
    con_printf("Get Map: %d, %u tempo map bytes\n", static_cast<int>(result),
               tempo_map_message_length());
    end_program(nullptr);
    return 0;
}
