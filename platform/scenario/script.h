// A scenario script: the machine it describes and the keys, MIDI input and screen dumps it
// gives at their times. Parsing is pure so that bad scripts are reported with a line number
// before anything is built.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine_config.h"
#include "pc/time.h"

namespace vantor {

struct ScriptEvent {
    enum class Kind {
        keys,
        midi,
        screen,
        stop
    };
    Kind kind = Kind::keys;
    Nanos at = 0;
    std::vector<std::uint16_t> keys;    // keys: BIOS key words in order
    std::vector<std::uint8_t> bytes;    // midi: bytes, back to back from `at`
    std::optional<std::uint16_t> port;  // midi@PORT; none = the first card
    int line = 0;
};

struct Script {
    MachineConfig config;
    std::vector<ScriptEvent> events;  // in time order
    std::vector<std::pair<char, std::string>>
        drives;               // as written, relative to the script's folder
    std::string syncboxFile;  // `syncbox FILE` as written, relative to the script's folder
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses a script. On failure returns nullopt and fills `error`.
std::optional<Script> parse_script(std::string_view text, ScriptError& error);

// "12.5" milliseconds -> nanoseconds, exactly (no floating point); nullopt when not a number.
std::optional<Nanos> parse_milliseconds(std::string_view text);

}  // namespace vantor
