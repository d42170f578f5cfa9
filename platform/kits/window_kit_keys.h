// The window kit's key reader: BIOS key words (ASCII low byte, scan code high byte), hot keys
// that run a routine wherever the kit reads a key, escape checking and the beep.
#pragma once
#include <cstdint>

inline constexpr std::uint16_t WK_KEY_ESC = 0x011B;
inline constexpr std::uint16_t WK_KEY_ENTER = 0x1C0D;
inline constexpr std::uint16_t WK_KEY_BACKSPACE = 0x0E08;
inline constexpr std::uint16_t WK_KEY_TAB = 0x0F09;
inline constexpr std::uint16_t WK_KEY_SHIFT_TAB = 0x0F00;
inline constexpr std::uint16_t WK_KEY_HOME = 0x4700;
inline constexpr std::uint16_t WK_KEY_UP = 0x4800;
inline constexpr std::uint16_t WK_KEY_PGUP = 0x4900;
inline constexpr std::uint16_t WK_KEY_KP_MINUS = 0x4A2D;
inline constexpr std::uint16_t WK_KEY_LEFT = 0x4B00;
inline constexpr std::uint16_t WK_KEY_RIGHT = 0x4D00;
inline constexpr std::uint16_t WK_KEY_KP_PLUS = 0x4E2B;
inline constexpr std::uint16_t WK_KEY_END = 0x4F00;
inline constexpr std::uint16_t WK_KEY_DOWN = 0x5000;
inline constexpr std::uint16_t WK_KEY_PGDN = 0x5100;
inline constexpr std::uint16_t WK_KEY_INS = 0x5200;
inline constexpr std::uint16_t WK_KEY_DEL = 0x5300;

// Waits for a key. A registered hot key runs its routine (unless that routine is already
// running: a hot key never re-enters its own routine) and the wait goes on.
std::uint16_t wk_read_key();
bool wk_key_waiting();
void wk_flush_keys();  // throws away the keys typed ahead

inline constexpr int WK_MAX_HOT_KEYS = 16;
// Registering a key again replaces its routine. False when WK_MAX_HOT_KEYS are taken.
bool wk_hot_key_add(std::uint16_t key, void (*routine)());
bool wk_hot_key_remove(std::uint16_t key);  // false when it was not registered
bool wk_hot_key_registered(std::uint16_t key);

// Escape checking: while on, Esc ends the line input and the menu bar with WK_ERR_ESCAPE; while
// off, Esc does nothing there. Pull-down menus, forms and pick lists take Esc either way.
void wk_set_escape_checking(bool on);
bool wk_escape_checking();

// The two-tone warning sound (the terminal's bell on this PC, which has no speaker of its own),
// about three ticks long.
void wk_beep();
