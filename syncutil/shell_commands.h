// The File menu's own commands: the quit question, the command shell and the directory listing.
#pragma once

void confirm_quit();
void command_shell();
void list_directory();
