// The built-in synthesizer, as the environment says:
//   VANTOR_SYNTH       on | off | auto (default): auto sounds while nothing else listens to
//                      the card's MIDI OUT port and an audio output opens
//   VANTOR_SOUNDFONT   the SoundFont to load; default the first installed of Debian's
//                      fluid-soundfont-gm and timgm6mb-soundfont
//   VANTOR_AUDIO_FILE  a WAV file to render what the synthesizer plays into, as it plays
#pragma once
#include <string>

#include "midi/midi_settings.h"

namespace vantor {

enum class SynthMode {
    automatic,
    on,
    off
};

struct SynthSettings {
    SynthMode mode = SynthMode::automatic;
    std::string soundFont;  // empty = the default search
    std::string audioFile;  // empty = none
};

// False with a one-line `error` for a value that makes no sense (words in any case).
bool read_synth_settings(const EnvLookup& env, SynthSettings& settings, std::string& error);

// The SoundFont to load: the one named, else the first of the Debian ones that is installed;
// empty when there is none.
std::string choose_sound_font(const std::string& named);

}  // namespace vantor
