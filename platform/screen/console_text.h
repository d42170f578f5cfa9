// What the console sends to standard output for the programs' teletype text: code page 437
// bytes become UTF-8, and the teletype's own controls (bell, backspace, tab, line feed,
// carriage return) stay controls, as the BIOS teletype treats them. Every other control code
// shows its glyph, as on the PC screen.
#pragma once
#include <string>
#include <string_view>

namespace vantor {

std::string console_text(std::string_view cp437);

// Clear-screen: home and erase on a terminal; when the output is a file or a pipe there is no
// screen to clear, and a line end keeps the screens apart without escape sequences.
std::string_view console_clear_text(bool terminal);

}  // namespace vantor
