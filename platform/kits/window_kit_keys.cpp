#include "kits/window_kit_keys.h"

#include <cstdio>

#include "api/console.h"
#include "api/pc.h"
#include "kits/window_kit_state.h"

namespace {

struct HotKey {
    std::uint16_t key = 0;
    void (*routine)() = nullptr;
};
HotKey hotKeys[WK_MAX_HOT_KEYS];
// Routines of hot keys now running, innermost last: a routine is not started again inside
// itself, by its own key or by another key that names it too.
void (*running[WK_MAX_HOT_KEYS])() = {};
int runningCount = 0;

HotKey* find_hot_key(std::uint16_t key) {
    for (HotKey& h : hotKeys)
        if (h.routine && h.key == key) return &h;
    return nullptr;
}

bool is_running(void (*routine)()) {
    for (int i = 0; i < runningCount; ++i)
        if (running[i] == routine) return true;
    return false;
}

}  // namespace

std::uint16_t wk_read_key() {
    for (;;) {
        const std::uint16_t key = bios_key_read();
        const HotKey* hot = find_hot_key(key);
        if (!hot) return key;
        void (*routine)() = hot->routine;
        if (is_running(routine) || runningCount == WK_MAX_HOT_KEYS) continue;
        running[runningCount++] = routine;
        routine();
        --runningCount;
    }
}

bool wk_key_waiting() { return bios_key_ready(); }
void wk_flush_keys() { bios_key_flush(); }

bool wk_hot_key_add(std::uint16_t key, void (*routine)()) {
    if (!routine) return false;
    if (HotKey* h = find_hot_key(key)) {
        h->routine = routine;
        return true;
    }
    for (HotKey& h : hotKeys)
        if (!h.routine) {
            h = HotKey{key, routine};
            return true;
        }
    return false;
}

bool wk_hot_key_remove(std::uint16_t key) {
    HotKey* h = find_hot_key(key);
    if (!h) return false;
    h->routine = nullptr;
    return true;
}

bool wk_hot_key_registered(std::uint16_t key) { return find_hot_key(key) != nullptr; }

void wk_set_escape_checking(bool on) { wk_internal::kit().escapeChecking = on; }
bool wk_escape_checking() { return wk_internal::kit().escapeChecking; }

void wk_beep() {
    // No speaker on this PC: the terminal's bell, for the length of the two tones (3 ticks).
    std::fputc('\a', stderr);
    std::fflush(stderr);
    con_delay_ms(165);
}
