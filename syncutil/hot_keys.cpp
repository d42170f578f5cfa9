/*
 * Ties key codes to the functions they start through the window kit, both cases of E opening one
 * editor.
 */
#include "hot_keys.h"

#include <cstdint>

#include "kits/window_kit.h"
#include "map_editor.h"
#include "message_boxes.h"
#include "shell_commands.h"

namespace {

// The high byte is the scan code and the low byte the character, so Alt-V, which yields none, ends
// in 00.
constexpr std::uint16_t ALT_V = 0x2F00;
constexpr std::uint16_t KEY_E_SMALL = 0x1265;
constexpr std::uint16_t KEY_E_CAPITAL = 0x1245;
constexpr std::uint16_t CTRL_C = 0x2E03;  // scan code of C, control code 3

}  // namespace

void install_hot_keys() {
    wk_hot_key_add(ALT_V, about_box);
    wk_hot_key_add(KEY_E_SMALL, edit_map);
    wk_hot_key_add(KEY_E_CAPITAL, edit_map);
}

void remove_hot_keys() {
    wk_hot_key_remove(ALT_V);
    wk_hot_key_remove(KEY_E_SMALL);
    wk_hot_key_remove(KEY_E_CAPITAL);
}

void install_break_key() { wk_hot_key_add(CTRL_C, confirm_quit); }
