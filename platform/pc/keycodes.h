// BIOS key words of the PC/AT keyboard (US layout): ASCII in the low byte, scan code in the
// high byte, as INT 16h function 0 returns them. Shared by the terminal's key decoder and by
// scripted keys.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantor::keys {

constexpr std::uint16_t word(std::uint8_t scan, std::uint8_t ascii) {
    return static_cast<std::uint16_t>(scan << 8 | ascii);
}

inline constexpr std::uint16_t ESC = word(0x01, 0x1B);
inline constexpr std::uint16_t BACKSPACE = word(0x0E, 0x08);
inline constexpr std::uint16_t TAB = word(0x0F, 0x09);
inline constexpr std::uint16_t ENTER = word(0x1C, 0x0D);
inline constexpr std::uint16_t SPACE = word(0x39, 0x20);
inline constexpr std::uint16_t HOME = word(0x47, 0);
inline constexpr std::uint16_t UP = word(0x48, 0);
inline constexpr std::uint16_t PGUP = word(0x49, 0);
inline constexpr std::uint16_t KP_MINUS = word(0x4A, '-');
inline constexpr std::uint16_t LEFT = word(0x4B, 0);
inline constexpr std::uint16_t RIGHT = word(0x4D, 0);
inline constexpr std::uint16_t KP_PLUS = word(0x4E, '+');
inline constexpr std::uint16_t END = word(0x4F, 0);
inline constexpr std::uint16_t DOWN = word(0x50, 0);
inline constexpr std::uint16_t PGDN = word(0x51, 0);
inline constexpr std::uint16_t INS = word(0x52, 0);
inline constexpr std::uint16_t DEL = word(0x53, 0);
// F1..F10: scan codes 0x3B..0x44, ASCII 0.
constexpr std::uint16_t function_key(int n) { return word(static_cast<std::uint8_t>(0x3A + n), 0); }

// The key word a printable ASCII character (0x20-0x7E) or a control character typed as such
// (Enter, Tab, Backspace, Esc) gives; nullopt for anything else.
std::optional<std::uint16_t> for_char(char c);
// Alt and a letter: ASCII 0 and the letter's scan code.
std::optional<std::uint16_t> alt_letter(char letter);
// The scenario names: a single printable character, Esc Enter Space Tab Backspace Up Down Left
// Right Home End PgUp PgDn Ins Del F1..F10 KP+ KP- and Alt-<letter>.
std::optional<std::uint16_t> by_name(std::string_view name);

}  // namespace vantor::keys
