#include "dos_shell.h"

#include "api/dos.h"
#include "colours.h"
#include "kits/shell_prompt.h"
#include "kits/text_screen.h"

namespace {

// The line that tells how to come back, to a DOS interpreter and to a shell of the host (which
// knows its commands in lower case).
constexpr const char* COME_BACK_DOS = "Type EXIT to return to VANTOR Sequencer...";
constexpr const char* COME_BACK_HOST = "Type exit to return to VANTOR Sequencer...";

}  // namespace

int run_command_shell() {
    const char* comspec = dos_getenv("COMSPEC");
    if (comspec == nullptr || comspec[0] == '\0') return SHELL_NO_COMSPEC;
    DosFind find;
    const int found = dos_find_first(comspec, DOS_ATTR_NORMAL, &find);
    if (found == DOS_OK) dos_find_close(&find);
    // The platform hands the terminal over and takes it back; the card's handler stays in
    // place and keeps being serviced while the shell runs.
    int exitCode = 0;
    const int ran = dos_exec(comspec, "", &exitCode);
    // The interpreter can also be a program of the host (COMSPEC=/bin/sh, or a name on the
    // PATH), which no directory search of the drives finds but EXEC runs; only when EXEC fails
    // too is the search's answer the one to give.
    if (found != DOS_OK && ran != DOS_OK) return found;
    return ran;
}

void open_command_shell() {
    static ScrSaved whole;  // the whole screen: kept off the stack
    scr_save(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, &whole);
    // Each interpreter gets the line that tells how to come back in the variable it reads; a
    // POSIX shell ignores PROMPT (and zsh would read it as its own prompt, $ signs and all).
    set_come_back_prompt(dos_getenv("COMSPEC"), COME_BACK_DOS, COME_BACK_HOST);
    scr_set_colours(7, 0);
    scr_fill(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, 7, 0);
    scr_goto(1, 1);
    const int code = run_command_shell();
    if (code != DOS_OK) {
        scr_write_at_cursor("Could not load COMMAND.COM  ");
        scr_write_at_cursor(dos_error_text(code));
        scr_write_at_cursor("\n");
        scr_write_at_cursor("Press any key...");
        scr_read_key();
    }
    scr_restore(&whole);
    set_normal_colours();
}
