// Key words a terminal can give beyond the scripted key names of pc/keycodes.h: the
// function keys with Shift, Ctrl or Alt, Alt with digits, Ctrl with letters, and a few keypad
// keys, as INT 16h function 0 returns them.
#pragma once
#include <cstdint>

#include "pc/keycodes.h"

namespace vantor {

inline constexpr std::uint16_t KEY_SHIFT_TAB = keys::word(0x0F, 0);
inline constexpr std::uint16_t KEY_KP_5 =
    keys::word(0x4C, 0);  // the keypad's middle key without Num Lock
inline constexpr std::uint16_t KEY_KP_STAR = keys::word(0x37, '*');
inline constexpr std::uint16_t KEY_KP_SLASH = keys::word(0x35, '/');
inline constexpr std::uint16_t KEY_F11 = keys::word(0x85, 0);  // the enhanced keyboard's
inline constexpr std::uint16_t KEY_F12 = keys::word(0x86, 0);

// F1-F10 with Shift, Ctrl or Alt (n = 1..10); 0 outside that range.
std::uint16_t shift_function_key(int n);
std::uint16_t ctrl_function_key(int n);
std::uint16_t alt_function_key(int n);

// The key word for a byte a terminal sends for one key: printable ASCII and Enter, Tab,
// Backspace (BS or DEL), Esc as pc/keycodes.h has them, Ctrl with a letter for 0x01-0x1A;
// 0 when no key gives it. + and - give the keypad keys: a terminal cannot tell them from the
// main keyboard's, and every program accepts the keypad forms.
std::uint16_t terminal_key_word(std::uint8_t byte);

// Alt with a letter, digit, - or =: ASCII 0 and the key's own code; 0 for other characters.
std::uint16_t alt_key_word(std::uint8_t character);

}  // namespace vantor
