#include "dos_shell.h"

#include <cstring>

#include "api/dos.h"
#include "colours.h"
#include "kits/text_screen.h"

namespace {

// $_ is a line end in the prompt, $n the drive, $g ">": the sentence, an empty line, "C>".
constexpr const char* SHELL_PROMPT = "Type EXIT to return to VANTOR Sequencer...$_$_$n$g";
// A POSIX shell takes PS1 as it stands, with real line ends, and knows its commands only in
// lower case.
constexpr const char* POSIX_SHELL_PROMPT = "Type exit to return to VANTOR Sequencer...\n\n$ ";
// bash sets PS1 again from its start-up files (Debian's /etc/bash.bashrc does for every user),
// which would drop the line; the command it runs before each prompt is left alone there, so
// bash gets the line and the empty one from that, above whatever prompt it ends up with.
constexpr const char* BASH_PROMPT_COMMAND =
    "printf '%s\\n\\n' 'Type exit to return to VANTOR Sequencer...'";
constexpr const char* BASH_PROMPT = "$ ";

bool is_bash(const char* comspec) {
    const char* name = comspec;
    for (const char* c = comspec; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return std::strcmp(name, "bash") == 0;
}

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
    const char* comspec = dos_getenv("COMSPEC");
    if (dos_style_interpreter(comspec)) {
        dos_setenv("PROMPT", SHELL_PROMPT);
    } else if (is_bash(comspec)) {
        dos_setenv("PROMPT_COMMAND", BASH_PROMPT_COMMAND);
        dos_setenv("PS1", BASH_PROMPT);
    } else {
        dos_setenv("PS1", POSIX_SHELL_PROMPT);
    }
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
