// A small DOS program that drives the sync-box link the way the menus do, for scripted runs:
// each argument is one step, and every message box the link opens is a line on the console,
// stamped with the BIOS tick count, so that tests read what the user would have seen and when.
//
//   open PORT   open_midi_link (hexadecimal; 0 is the default)
//   fill N      the default map grown to N tempo entries (locations 4 i, tempi 40 + i % 200)
//   default     the default map
//   send ID     send_message_for_item
//   get         get_map
//   image       the image from offset 0 through its IMAGE_END, in hexadecimal
#include <cstdlib>
#include <cstring>

#include "api/console.h"
#include "api/pc.h"
#include "api/program.h"
#include "sync_link.h"
#include "tempo_map.h"

namespace {

void say(const char* what, const char* text) {
    con_printf("%lu %s", static_cast<unsigned long>(bios_ticks()), what);
    if (text != nullptr) {
        con_printf(" ");
        for (const char* c = text; *c != '\0'; ++c) {
            if (*c == '\n')
                con_printf("\\n");
            else
                con_putc(*c);
        }
    }
    con_printf("\n");
}

void status(const char* text) { say("status", text); }
void close_status() { say("close", nullptr); }
void error(const char* text) { say("error", text); }
void info(const char* text) { say("info", text); }
void ask_clear_map() { say("ask-clear", nullptr); }
void redraw() { say("redraw", nullptr); }

void fatal(const char* text) {
    say("fatal", text);
    close_midi_link();
    dos_exit(0);
}

void fill(unsigned entries) {
    fill_default_map();
    while (entry_slots() - 1 < entries && insert_entry(0) == ENTRY_INSERTED) {}
    for (std::uint16_t i = 0; i + 1u < entry_slots(); ++i) {
        set_entry_location(i, 4u * i);
        set_entry_tempo(i, 40 + i % 200);
    }
}

void print_image() {
    con_printf("image %u:", static_cast<unsigned>(mapEnd));
    for (unsigned i = 0; i <= mapEnd + 1u; ++i) con_printf(" %02X", mapImage[i]);
    con_printf("\n");
}

}  // namespace

int dos_main(int argc, char* argv[]) {
    LinkUi ui;
    ui.showStatus = status;
    ui.closeStatus = close_status;
    ui.showError = error;
    ui.showInfo = info;
    ui.askClearMap = ask_clear_map;
    ui.redrawAll = redraw;
    ui.fatalExit = fatal;
    set_link_ui(ui);
    if (!allocate_map_image()) fatal("Insufficient memory");
    fill_default_map();

    for (int i = 1; i < argc; ++i) {
        const char* step = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (std::strcmp(step, "open") == 0) {
            (void)open_midi_link(static_cast<std::uint16_t>(std::strtoul(value, nullptr, 16)));
            ++i;
        } else if (std::strcmp(step, "fill") == 0) {
            fill(static_cast<unsigned>(std::strtoul(value, nullptr, 10)));
            ++i;
        } else if (std::strcmp(step, "default") == 0) {
            fill_default_map();
        } else if (std::strcmp(step, "send") == 0) {
            (void)send_message_for_item(std::atoi(value));
            ++i;
        } else if (std::strcmp(step, "get") == 0) {
            con_printf("result %d\n", static_cast<int>(get_map()));
        } else if (std::strcmp(step, "image") == 0) {
            print_image();
        } else {
            con_printf("unknown step %s\n", step);
            return 2;
        }
    }
    close_midi_link();
    return 0;
}
