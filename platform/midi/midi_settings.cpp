/*
 * Turns environment variables into a HostMidiSettings, reading them through the lookup function
 * the caller supplies. Backend and metronome words are matched in any case, port names are kept as
 * written, and click notes go through parse_notes. Everything gathers in a local result that is
 * copied out only at the end, so a rejected value leaves the caller's settings untouched.
 */
#include "midi/midi_settings.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace vantor {
namespace {

// Words in any case (JACK, Bell), as users type them.
bool is_word(std::string_view value, std::string_view word) {
    if (value.size() != word.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Only value is folded, so word must be passed in lower case. The size check above keeps
        // word[i] in range.
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != word[i]) return false;
    }
    return true;
}

// A variable that is unset and one set to nothing both come back empty, so both select the
// default.
std::string value_of(const EnvLookup& env, const char* name) {
    const char* value = env(name);
    return value ? std::string(value) : std::string();
}

bool parse_notes(std::string_view text, MetronomeNotes& notes) {
    std::vector<int> values;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view field = text.substr(0, comma);
        int value = 0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        // The number must fill its field: "76, 77" fails on the blank, and "76,77," on the empty
        // last field. Parsing into an int lets 300 reach the range check instead of wrapping to 44
        // in a byte.
        if (field.empty() || ec != std::errc{} || end != field.data() + field.size()) return false;
        values.push_back(value);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (values.size() < 2 || values.size() > 3) return false;
    if (values[0] < 0 || values[0] > 127 || values[1] < 0 || values[1] > 127) return false;
    if (values.size() == 3 && (values[2] < 1 || values[2] > 16)) return false;
    notes.accentNote = static_cast<std::uint8_t>(values[0]);
    notes.normalNote = static_cast<std::uint8_t>(values[1]);
    // Users count channels from 1, the field from 0: "76,77,10" stores 9. With two values the
    // channel keeps its default.
    if (values.size() == 3) notes.channel = static_cast<std::uint8_t>(values[2] - 1);
    return true;
}

}  // namespace

bool read_host_midi_settings(const EnvLookup& env, HostMidiSettings& settings, std::string& error) {
    HostMidiSettings result;
    const std::string backend = value_of(env, "VANTOR_MIDI");
    if (backend.empty())
        result.backend = MidiBackendChoice::automatic;
    else if (is_word(backend, "alsa"))
        result.backend = MidiBackendChoice::alsa;
    else if (is_word(backend, "jack"))
        result.backend = MidiBackendChoice::jack;
    else if (is_word(backend, "none"))
        result.backend = MidiBackendChoice::none;
    else {
        error = "VANTOR_MIDI must be alsa, jack or none, not \"" + backend + "\"";
        return false;
    }
    result.midiOut = value_of(env, "VANTOR_MIDI_OUT");
    result.midiIn = value_of(env, "VANTOR_MIDI_IN");
    const std::string metronome = value_of(env, "VANTOR_METRONOME");
    // An empty value matches neither word and leaves the mode at port with no port name. The words
    // win over a port of the same name.
    if (is_word(metronome, "bell"))
        result.metronome = MetronomeMode::bell;
    else if (is_word(metronome, "none"))
        result.metronome = MetronomeMode::none;
    else
        result.metronomePort = metronome;
    const std::string notes = value_of(env, "VANTOR_METRONOME_NOTES");
    if (!notes.empty() && !parse_notes(notes, result.notes)) {
        error = "VANTOR_METRONOME_NOTES must be ACCENT,NORMAL[,CHANNEL] (notes 0-127, channel "
                "1-16), not \"" +
                notes + "\"";
        return false;
    }
    settings = result;
    return true;
}

}  // namespace vantor
