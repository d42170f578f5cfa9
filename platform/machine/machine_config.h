// What the emulated PC is made of: read from a scenario script or from the environment.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/pic.h"
#include "pc/time.h"

namespace vantor {

struct CardConfig {
    enum class Answer {
        normal,
        mute,
        noanswer
    };
    std::uint16_t port = 0x330;
    int irq = 2;  // the ISA bus line 2-7 as the card's jumper says; 0 = not connected
    std::uint8_t version = 0x15;
    std::uint8_t revision = 0x10;
    Answer answer = Answer::normal;
};

struct IrqNoiseConfig {
    int irq = 0;  // bus line, as for cards
    Nanos every = 0;
};

struct MachineConfig {
    PicLayout pic = PicLayout::dual;
    bool monochrome = false;
    std::vector<CardConfig> cards{CardConfig{}};  // the VANTOR at 0x330, IRQ 2
    std::vector<IrqNoiseConfig> irqNoise;
    bool cable = false;          // MIDI OUT of the first card looped to its MIDI IN
    bool syncbox = false;        // the sync box on the first card's MIDI jacks
    bool scripted = false;       // built from a scenario script: virtual time, no host settings
    std::string syncboxFile;     // where the box keeps its memory; empty: nowhere
    bool synth = false;          // the built-in synthesizer into the trace's audio.wav
    std::string synthSoundFont;  // empty = the default SoundFont
    std::map<char, std::string> drives;  // upper-case letter -> host directory; C: defaults to cwd
    std::vector<std::pair<std::string, std::string>> env;  // extra environment for the program
    Nanos limit = 600'000 * NS_PER_MS;  // scripted runs end when the virtual clock passes it
    // Interrupt masks the BIOS leaves behind (ports 0x21 and 0xA1); unset = the BIOS defaults.
    std::optional<std::uint8_t> masterMask;
    std::optional<std::uint8_t> slaveMask;
};

}  // namespace vantor
