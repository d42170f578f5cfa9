// The main loop: the idle state of the program and its key dispatcher.
#pragma once

void main_loop();
// The + and - keys on the cell under the table cursor.
void change_value(bool up);
// The quit prompt: true for yes.
bool ask_quit();
void show_help();
