// Every byte the card sends outside an acknowledge, turned into a stored record byte, a played
// event or a flag for the record and play loops.
#pragma once
#include <cstdint>

void process_card_byte(std::uint8_t b);
