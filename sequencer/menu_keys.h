// Scan codes the menus and boxes act on (the BIOS keyboard word's high byte).
#pragma once
#include <cstdint>

enum : std::uint8_t {
    KEY_ESC = 1,
    KEY_1 = 2,
    KEY_4 = 5,
    KEY_0 = 11,
    KEY_Q = 16,
    KEY_E = 18,
    KEY_R = 19,
    KEY_T = 20,
    KEY_Y = 21,
    KEY_O = 24,
    KEY_P = 25,
    KEY_ENTER = 28,
    KEY_S = 31,
    KEY_D = 32,
    KEY_F = 33,
    KEY_Z = 44,
    KEY_X = 45,
    KEY_C = 46,
    KEY_B = 48,
    KEY_N = 49,
    KEY_M = 50,
    KEY_HOME = 71,
    KEY_UP = 72,
    KEY_PGUP = 73,
    KEY_LEFT = 75,
    KEY_RIGHT = 77,
    KEY_END = 79,
    KEY_DOWN = 80,
    KEY_PGDN = 81,
};

// The track digit of a main-keyboard 1-4 key, or 0 for any other key.
inline int track_digit(std::uint8_t scan) {
    return (scan >= KEY_1 && scan <= KEY_4) ? scan - KEY_1 + 1 : 0;
}
