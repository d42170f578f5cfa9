// Naming a port the way the ALSA and JACK tools do, over a listing like a real host's.
#include <gtest/gtest.h>

#include "midi/midi_settings.h"
#include "midi/port_select.h"

using namespace vantor;

namespace {

// Checks port choice and settings parsing on plain data, with no sequencer, JACK server or real
// environment involved. This helper builds the rows of one constant table, which the ALSA tests
// search by a typed name and a wanted direction; the JACK test fills its own rows, where the full
// port name and the direction decide. The settings tests pass a lookup function that answers from
// the case at hand. Refusals are checked by the false result and mostly by the error text too.
HostPortInfo alsa(int client, const char* clientName, int port, const char* portName, bool to,
                  bool from) {
    HostPortInfo info;
    info.client = client;
    info.clientName = clientName;
    info.port = port;
    info.portName = portName;
    // Directions are seen from our side: a port we can send to takes MIDI, so the keyboard row has
    // false here and true below.
    info.canSendTo = to;
    info.canReceiveFrom = from;
    return info;
}

// Row order matters: "Synth" also begins "Synth Module", and the exact client comes last, so a
// search that stopped at the first prefix match would choose 24 instead of 129.
const std::vector<HostPortInfo> ALSA_PORTS = {
    alsa(14, "Midi Through", 0, "Midi Through Port-0", true, true),
    alsa(20, "USB Keyboard", 0, "USB Keyboard MIDI 1", false, true),
    alsa(24, "Synth Module", 0, "Synth Module MIDI 1", true, false),
    alsa(24, "Synth Module", 1, "Synth Module MIDI 2", true, true),
    alsa(128, "FLUID Synth (1234)", 0, "Synth input port (1234:0)", true, false),
    alsa(129, "Synth", 0, "Exact client", true, false),
};

// With client at -1 the port value is not compared.
struct AlsaCase {
    const char* named;
    PortUse use;
    int client;  // -1: an error is expected
    int port;
};

}  // namespace

TEST(PortSelect, AlsaNamesFollowTheToolsConventions) {
    // Direction takes part in the choice when the port is left open: "24" for sending gives port
    // 0, but for receiving port 0 is passed over, as it gives no MIDI, and port 1 is chosen. A
    // port prefix that fits both ports of client 24 gives the first, 0.
    const std::vector<AlsaCase> cases = {
        {"24:1", PortUse::sendTo, 24, 1},
        {"24.1", PortUse::sendTo, 24, 1},  // aconnect's other spelling
        {"24", PortUse::sendTo, 24, 0},    // a client alone: its first suitable port
        {"24", PortUse::receiveFrom, 24, 1},
        {"Synth Module:1", PortUse::sendTo, 24, 1},
        {"Synth Module:Synth Module MIDI 2", PortUse::sendTo, 24, 1},
        {"Synth Module:Synth Module MIDI", PortUse::sendTo, 24, 0},  // port name prefix
        {"USB:0", PortUse::receiveFrom, 20, 0},                      // client name prefix
        {"Synth", PortUse::sendTo, 129, 0},  // an exact client name wins over prefixes
        {"FLUID Synth (1234):0", PortUse::sendTo, 128, 0},
        {"FLUID", PortUse::sendTo, 128, 0},
        {"128:Synth input port (1234:0)", PortUse::sendTo, 128, 0},  // split at the first ':'
        {"FLUID Synth (1234):Synth input", PortUse::sendTo, 128, 0},
        {"20:0", PortUse::sendTo, -1, 0},  // a keyboard takes no MIDI
        {"24:0", PortUse::receiveFrom, -1, 0},
        {"99:0", PortUse::sendTo, -1, 0},  // no such client
        {"24:7", PortUse::sendTo, -1, 0},  // no such port
        {"Nothing", PortUse::sendTo, -1, 0},
        {"", PortUse::sendTo, -1, 0},
    };
    for (const AlsaCase& c : cases) {
        // Fresh for each case, so text left by an earlier refusal cannot satisfy the check for a
        // non-empty error.
        std::string error;
        const auto chosen = select_alsa_port(ALSA_PORTS, c.named, c.use, error);
        if (c.client < 0) {
            EXPECT_FALSE(chosen) << c.named;
            EXPECT_FALSE(error.empty()) << c.named;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        } else {
            // Must be an ASSERT, since the result is dereferenced just below.
            ASSERT_TRUE(chosen) << c.named << ": " << error;
            EXPECT_EQ(chosen->client, c.client) << c.named;
            EXPECT_EQ(chosen->port, c.port) << c.named;
        }
    }
}

// Two refusals that must stay distinct: client 20 exists but its port only gives MIDI, while
// "Nothing" matches no client at all.
TEST(PortSelect, AlsaErrorsSayWhatWasWrong) {
    std::string error;
    EXPECT_FALSE(select_alsa_port(ALSA_PORTS, "20:0", PortUse::sendTo, error));
    EXPECT_EQ(error, "ALSA port \"20:0\" does not take MIDI input");
    EXPECT_FALSE(select_alsa_port(ALSA_PORTS, "Nothing:0", PortUse::sendTo, error));
    EXPECT_EQ(error, "ALSA port \"Nothing:0\": no such client (see the list of ports)");
}

TEST(PortSelect, JackTakesFullNamesOnly) {
    std::vector<HostPortInfo> ports(3);
    ports[0].portName = "system:midi_playback_1", ports[0].canSendTo = true;
    ports[1].portName = "system:midi_capture_1", ports[1].canReceiveFrom = true;
    // Spaces, brackets and a second colon belong to the name here; it has to match as a whole, not
    // be split into client and port.
    ports[2].portName = "a2j:Synth [24] (playback): Synth MIDI 1", ports[2].canSendTo = true;
    std::string error;
    EXPECT_EQ(select_jack_port(ports, "system:midi_playback_1", PortUse::sendTo, error)->portName,
              "system:midi_playback_1");
    EXPECT_TRUE(
        select_jack_port(ports, "a2j:Synth [24] (playback): Synth MIDI 1", PortUse::sendTo, error));
    // This text begins "system:midi_playback_1", so the prefix rule used for ALSA names would have
    // accepted it.
    EXPECT_FALSE(select_jack_port(ports, "system:midi_play", PortUse::sendTo, error))
        << "no prefixes in JACK names";
    EXPECT_FALSE(select_jack_port(ports, "system:midi_capture_1", PortUse::sendTo, error));
    EXPECT_EQ(error, "JACK port \"system:midi_capture_1\" does not take MIDI input");
    EXPECT_FALSE(select_jack_port(ports, "midi_playback_1", PortUse::sendTo, error));
}

namespace {

// The three fields after ok are compared only where ok is true; an empty metronomePort means that
// no port was named.
struct EnvCase {
    std::vector<std::pair<const char*, const char*>> env;
    bool ok;
    MidiBackendChoice backend;
    MetronomeMode metronome;
    const char* metronomePort;
};

}  // namespace

TEST(MidiSettings, EnvironmentTable) {
    using B = MidiBackendChoice;
    using M = MetronomeMode;
    // A metronome value such as "128:0" is kept as a port name with the mode at port, whereas an
    // unknown back end word such as "oss" is refused.
    const std::vector<EnvCase> cases = {
        {{}, true, B::automatic, M::port, ""},
        {{{"VANTOR_MIDI", "alsa"}}, true, B::alsa, M::port, ""},
        {{{"VANTOR_MIDI", "jack"}, {"VANTOR_METRONOME", "bell"}}, true, B::jack, M::bell, ""},
        {{{"VANTOR_MIDI", "none"}, {"VANTOR_METRONOME", "none"}}, true, B::none, M::none, ""},
        {{{"VANTOR_METRONOME", "128:0"}}, true, B::automatic, M::port, "128:0"},
        // Words in any case, as users type them.
        {{{"VANTOR_MIDI", "ALSA"}}, true, B::alsa, M::port, ""},
        {{{"VANTOR_MIDI", "JACK"}, {"VANTOR_METRONOME", "Bell"}}, true, B::jack, M::bell, ""},
        {{{"VANTOR_MIDI", "None"}, {"VANTOR_METRONOME", "NONE"}}, true, B::none, M::none, ""},
        {{{"VANTOR_MIDI", "oss"}}, false, B::automatic, M::port, ""},
    };
    for (const EnvCase& c : cases) {
        // Returns null for a variable the case does not set, as getenv does, so the first row
        // shows the defaults.
        const EnvLookup env = [&](const char* name) -> const char* {
            for (const auto& [key, value] : c.env)
                if (std::string(key) == name) return value;
            return nullptr;
        };
        // New settings for each case keep one row's values from passing as the next row's
        // defaults.
        HostMidiSettings settings;
        std::string error;
        ASSERT_EQ(read_host_midi_settings(env, settings, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("VANTOR_MIDI"), std::string::npos);
            continue;
        }
        EXPECT_EQ(settings.backend, c.backend);
        EXPECT_EQ(settings.metronome, c.metronome);
        EXPECT_EQ(settings.metronomePort, c.metronomePort);
    }
}

// Channels are written 1 to 16 but stored 0 to 15: "37,38,16" gives 15 and "0,127,1" gives 0. Left
// out, the channel is stored as 9. Notes run from 0 to 127, so 128 is refused, as are channels 0
// and 17.
TEST(MidiSettings, MetronomeNotes) {
    const struct {
        const char* text;
        bool ok;
        int accent, normal, channel;
    } cases[] = {
        {"60,61", true, 60, 61, 9},     {"0,127,1", true, 0, 127, 0},
        {"37,38,16", true, 37, 38, 15}, {"128,1", false, 0, 0, 0},
        {"60", false, 0, 0, 0},         {"60,61,17", false, 0, 0, 0},
        {"60,61,0", false, 0, 0, 0},    {"60,,61", false, 0, 0, 0},
        {"a,b", false, 0, 0, 0},        {"60,61,10,1", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const EnvLookup env = [&](const char* name) -> const char* {
            return std::string(name) == "VANTOR_METRONOME_NOTES" ? c.text : nullptr;
        };
        HostMidiSettings settings;
        std::string error;
        ASSERT_EQ(read_host_midi_settings(env, settings, error), c.ok) << c.text;
        // The zeros in the refused rows are only fillers, so nothing is compared for them.
        if (!c.ok) continue;
        EXPECT_EQ(settings.notes.accentNote, c.accent) << c.text;
        EXPECT_EQ(settings.notes.normalNote, c.normal) << c.text;
        EXPECT_EQ(settings.notes.channel, c.channel) << c.text;
    }
}
