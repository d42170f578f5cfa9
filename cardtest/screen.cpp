// The teletype conventions every screen of the diagnostics follows.
#include "api/console.h"
#include "cardtest.h"

namespace {
constexpr const char* TITLE = "VANTOR Diagnostics, ver 1.3";
constexpr const char* MAKER_NOTICE = "Copyright (C) ARVELIN, all rights reserved.";
}  // namespace

void print_title() { con_printf("%s  %s\n\n\n", TITLE, MAKER_NOTICE); }

void new_screen() {
    con_clear_screen();
    print_title();
}

bool key_ready() { return con_kbhit(); }

int read_key() {
    int key = con_getch();
    // Arrows and function keys come as 0 and a scan code; take both so the scan code cannot
    // answer the next prompt.
    if (key == 0) con_getch();
    return key;
}

void prompt(const char* text) {
    con_puts(text);
    if (read_key() == KEY_ESC) {
        con_clear_screen();
        cleanup_end();
    }
}

bool ask(const char* question) {
    con_puts(question);
    int key = con_getche();
    if (key == 0) {
        con_getch();
        return false;
    }
    return key == 'y' || key == 'Y';
}

void erase_prompt_line() { con_puts("\r                                        \r"); }
