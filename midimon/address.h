// The card's address as the user writes it on the command line: hexadecimal, as on the
// card's jumper chart ("330", also "0x330").
#pragma once
#include <cstdint>

// False when `text` is not a hexadecimal number that can be a card's base port (the command
// port at base + 1 must exist too, so 0xFFFF is refused).
bool parse_port_address(const char* text, std::uint16_t* port);
