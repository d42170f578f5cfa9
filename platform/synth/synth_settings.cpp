/*
 * Reads three environment variables into SynthSettings and, as a separate step, picks the
 * SoundFont path. Reading never looks at the disk: an unnamed font stays empty until
 * choose_sound_font is called with it.
 */
#include "synth/synth_settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vantor {

namespace {
// The General MIDI SoundFonts Debian packages, best first.
constexpr const char* DEBIAN_SOUND_FONTS[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",  // fluid-soundfont-gm
    "/usr/share/sounds/sf2/TimGM6mb.sf2",    // timgm6mb-soundfont
};

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for a negative char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
}  // namespace

bool read_synth_settings(const EnvLookup& env, SynthSettings& settings, std::string& error) {
    settings = SynthSettings{};
    // A variable set to nothing counts as unset, so the default from the reset above stands.
    if (const char* mode = env("VANTOR_SYNTH"); mode && *mode) {
        const std::string word = lower(mode);
        if (word == "on")
            settings.mode = SynthMode::on;
        else if (word == "off")
            settings.mode = SynthMode::off;
        else if (word == "auto")
            settings.mode = SynthMode::automatic;
        else {
            error = std::string("VANTOR_SYNTH is \"") + mode + "\"; it takes on, off or auto";
            return false;
        }
    }
    if (const char* font = env("VANTOR_SOUNDFONT"); font && *font) settings.soundFont = font;
    if (const char* file = env("VANTOR_AUDIO_FILE"); file && *file) settings.audioFile = file;
    return true;
}

std::string choose_sound_font(const std::string& named) {
    // A named font is returned unchecked, so a wrong path fails when it is loaded instead of
    // quietly giving way to a Debian font.
    if (!named.empty()) return named;
    std::error_code ec;
    for (const char* path : DEBIAN_SOUND_FONTS)
        if (std::filesystem::is_regular_file(path, ec)) return path;
    return "";
}

}  // namespace vantor
