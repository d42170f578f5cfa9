#include "hot_keys.h"

#include <cstdint>

#include "kits/window_kit.h"
#include "map_editor.h"
#include "message_boxes.h"

namespace {

constexpr std::uint16_t ALT_V = 0x2F00;
constexpr std::uint16_t KEY_E_SMALL = 0x1265;
constexpr std::uint16_t KEY_E_CAPITAL = 0x1245;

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
