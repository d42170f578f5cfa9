// The File menu's DOS shell: the command interpreter named by COMSPEC, with the screen saved
// around it and a prompt that says how to come back.
#pragma once
#include <strings.h>

#include <cstring>
#include <initializer_list>

// The code for "COMSPEC is not set", which has no DOS description.
inline constexpr int SHELL_NO_COMSPEC = 98;

void open_command_shell();
// COMSPEC names a DOS-style interpreter (a .COM, .EXE or .BAT program, which reads PROMPT)
// rather than a POSIX shell of the host (/bin/bash, sh, zsh: PS1).
inline bool dos_style_interpreter(const char* comspec) {
    if (comspec == nullptr) return true;
    const std::size_t n = std::strlen(comspec);
    for (const char* tail : {".COM", ".EXE", ".BAT"})
        if (n >= 4 && strcasecmp(comspec + n - 4, tail) == 0) return true;
    return false;
}
// Runs the interpreter and waits for it: 0 when it ran, else a DOS error code.
int run_command_shell();
