// The File menu's DOS shell: the command interpreter named by COMSPEC, with the screen saved
// around it and a prompt that says how to come back.
#pragma once

// The code for "COMSPEC is not set", which has no DOS description.
inline constexpr int SHELL_NO_COMSPEC = 98;

void open_command_shell();
// Runs the interpreter and waits for it: 0 when it ran, else a DOS error code.
int run_command_shell();
