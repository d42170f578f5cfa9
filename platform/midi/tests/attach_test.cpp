// Which host MIDI system the jacks go to, what the user is told, and what fails, over fake
// back ends on a virtual-time machine.
#include <gtest/gtest.h>

#include "fake_host_midi.h"
#include "machine/machine.h"
#include "midi/host_edge.h"
#include "midi/host_midi.h"

using namespace vantor;
using vantor::testing::FakeBackend;

namespace {

struct RecordingIn final : MidiByteSink {
    std::vector<std::pair<std::uint8_t, Nanos>> bytes;
    void midi_byte(std::uint8_t byte, Nanos start) override { bytes.emplace_back(byte, start); }
};
struct RecordingClicks final : MetronomeSink {
    std::vector<bool> clicks;
    void metronome_click(bool accent, Nanos) override { clicks.push_back(accent); }
};

HostPortInfo synth() {
    HostPortInfo info;
    info.client = 24, info.clientName = "Synth Module", info.port = 0;
    info.portName = "Synth Module MIDI 1", info.canSendTo = true;
    return info;
}

struct AttachFixture : ::testing::Test {
    MachineConfig config;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(config, ClockKind::virtual_);
    RecordingIn cardIn;
    std::vector<MidiByteSink*> outs;
    std::vector<MetronomeSink*> metronomes;
    MidiJackEnds jacks{&cardIn, [this](MidiByteSink* s) { outs.push_back(s); },
                       [this](MetronomeSink* s) { metronomes.push_back(s); }};
    bool alsaThere = true, jackThere = true;
    bool alsaDuplex = false;  // the fake ALSA's ports go both ways, as the real one's
    bool synthGives = false;  // the synthesiser's port also gives MIDI
    FakeBackend* opened = nullptr;
    std::vector<MidiBackendChoice> tried;
    BackendOpener open = [this](MidiBackendChoice which,
                                std::string& why) -> std::unique_ptr<HostMidiBackend> {
        tried.push_back(which);
        const bool there = which == MidiBackendChoice::alsa ? alsaThere : jackThere;
        if (!there) {
            why = which == MidiBackendChoice::alsa ? "no ALSA here" : "no JACK here";
            return nullptr;
        }
        HostPortInfo port = synth();
        port.canReceiveFrom = synthGives;
        auto backend = std::make_unique<FakeBackend>(
            which == MidiBackendChoice::alsa ? "ALSA sequencer" : "JACK",
            std::vector<HostPortInfo>{port});
        backend->duplex = which == MidiBackendChoice::alsa && alsaDuplex;
        opened = backend.get();
        return backend;
    };
    std::string error, notice;
    bool attach(const HostMidiSettings& settings) {
        return attach_host_midi_with(*machine, jacks, settings, open, error, notice);
    }
};

}  // namespace

TEST_F(AttachFixture, DefaultPrefersAlsaAndMakesOurOwnThreePorts) {
    ASSERT_TRUE(attach(HostMidiSettings{})) << error;
    EXPECT_EQ(tried, std::vector<MidiBackendChoice>{MidiBackendChoice::alsa});
    ASSERT_TRUE(opened && opened->started);
    ASSERT_TRUE(opened->out(OWN_OUT_NAME));
    ASSERT_TRUE(opened->out(OWN_METRONOME_NAME));
    EXPECT_EQ(opened->inName, OWN_IN_NAME);
    EXPECT_EQ(outs.size(), 1u);
    EXPECT_EQ(metronomes.size(), 1u);
    EXPECT_EQ(
        notice,
        "MIDI via ALSA sequencer: MIDI OUT \"130:VANTOR MIDI OUT\", MIDI IN \"130:VANTOR MIDI "
        "IN\", metronome \"130:VANTOR metronome\"");

    // MIDI OUT bytes become a host message; the metronome is its own port, not MIDI OUT.
    const Nanos toHost = -machine->host_to_machine(0);
    for (std::uint8_t b : {0x90, 0x3C, 0x40}) outs[0]->midi_byte(b, 7 * NS_PER_MS);
    metronomes[0]->metronome_click(true, 8 * NS_PER_MS);
    ASSERT_EQ(opened->out(OWN_OUT_NAME)->sent.size(), 1u);
    EXPECT_EQ(opened->out(OWN_OUT_NAME)->sent[0].due, toHost + 7 * NS_PER_MS + 2 * NS_PER_MS);
    EXPECT_EQ(opened->out(OWN_METRONOME_NAME)->sent.size(), 2u);

    // Host input reaches the card on the machine thread, at its stamp plus the constant input
    // delay.
    const std::uint8_t clock = 0xF8;
    opened->handler->host_bytes(&clock, 1, toHost + 5 * NS_PER_MS);
    opened->handler->host_flush();
    machine->idle_until(10 * NS_PER_MS);
    ASSERT_EQ(cardIn.bytes.size(), 1u);
    EXPECT_EQ(cardIn.bytes[0],
              (std::pair<std::uint8_t, Nanos>{0xF8, 5 * NS_PER_MS + Machine::HOST_INPUT_DELAY}));

    machine->shutdown();
    EXPECT_TRUE(opened->stopped) << "host threads stop at shutdown";
}

TEST_F(AttachFixture, DefaultFallsBackToJackThenToNothingAndSaysSo) {
    alsaThere = false;
    ASSERT_TRUE(attach(HostMidiSettings{})) << error;
    EXPECT_EQ(opened->name(), "JACK");
    EXPECT_EQ(notice.rfind("MIDI via JACK:", 0), 0u) << notice;

    jackThere = false;
    opened = nullptr;
    outs.clear();
    metronomes.clear();
    ASSERT_TRUE(attach(HostMidiSettings{})) << error;
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(outs.empty());
    // The metronome would have nowhere to sound: the terminal's bell stands in, and says so.
    EXPECT_EQ(metronomes.size(), 1u);
    EXPECT_EQ(notice, "no host MIDI system (no ALSA sequencer, no JACK server): the card's MIDI "
                      "jacks are not connected; metronome: terminal bell");
    EXPECT_EQ(machine->notices().where(), notice);

    // Unless it is asked to be silent.
    metronomes.clear();
    HostMidiSettings silent;
    silent.metronome = MetronomeMode::none;
    ASSERT_TRUE(attach(silent)) << error;
    EXPECT_TRUE(metronomes.empty());
    EXPECT_EQ(notice, "no host MIDI system (no ALSA sequencer, no JACK server): the card's MIDI "
                      "jacks are not connected");
}

// With the loop cable at MIDI IN the host gets no MIDI IN port (its input would run into the
// cable's bytes), and the notice says where MIDI IN comes from instead.
TEST_F(AttachFixture, WithTheLoopCableAtMidiInOnlyMidiOutGoesToTheHost) {
    jacks.cardIn = nullptr;
    jacks.cableAtIn = true;
    ASSERT_TRUE(attach(HostMidiSettings{})) << error;
    ASSERT_TRUE(opened && opened->started);
    EXPECT_TRUE(opened->out(OWN_OUT_NAME));
    EXPECT_EQ(opened->inName, "") << "no host port feeds MIDI IN";
    EXPECT_EQ(notice, "MIDI via ALSA sequencer: MIDI OUT \"130:VANTOR MIDI OUT\", MIDI IN: the "
                      "loop cable from MIDI OUT, metronome \"130:VANTOR metronome\"");

    alsaThere = jackThere = false;
    outs.clear();
    metronomes.clear();
    ASSERT_TRUE(attach(HostMidiSettings{})) << error;
    EXPECT_EQ(notice, "no host MIDI system (no ALSA sequencer, no JACK server): the card's MIDI "
                      "OUT goes back into its MIDI IN through the loop cable; metronome: "
                      "terminal bell");
}

TEST_F(AttachFixture, FailuresAreOneLineAndNothingIsLeftAttached) {
    struct Case {
        const char* what;
        HostMidiSettings settings;
        bool alsa, jack;
        const char* error;
    };
    HostMidiSettings wantAlsa, wantJack, namedNowhere, inNamedNowhere, bellMisspelt, badPort, badIn,
        badMetronome;
    wantAlsa.backend = MidiBackendChoice::alsa;
    wantJack.backend = MidiBackendChoice::jack;
    namedNowhere.midiOut = "Synth Module";
    inNamedNowhere.midiIn = "USB Keyboard";
    bellMisspelt.metronome = MetronomeMode::port;
    bellMisspelt.metronomePort = "bel";
    badPort.midiOut = "Drum Machine:0";
    badIn.midiIn = "24:0";
    badMetronome.metronomePort = "99:0";
    const Case cases[] = {
        {"ALSA asked for, not there", wantAlsa, false, true, "no ALSA here"},
        {"JACK asked for, not there", wantJack, true, false, "no JACK here"},
        {"a port named with no MIDI system", namedNowhere, false, false,
         "VANTOR_MIDI_OUT names the MIDI port \"Synth Module\" but there is no host MIDI system "
         "(no ALSA here; no JACK here)"},
        {"MIDI IN named with no MIDI system", inNamedNowhere, false, false,
         "VANTOR_MIDI_IN names the MIDI port \"USB Keyboard\" but there is no host MIDI system "
         "(no ALSA here; no JACK here)"},
        {"a metronome word misspelt, with no MIDI system", bellMisspelt, false, false,
         "VANTOR_METRONOME names the MIDI port \"bel\" but there is no host MIDI system (no "
         "ALSA here; no JACK here)"},
        {"no such port", badPort, true, true,
         "ALSA port \"Drum Machine:0\": no such client (see the list of ports)"},
        {"a port that gives no MIDI", badIn, true, true,
         "ALSA port \"24:0\" does not give MIDI output"},
        {"no such metronome port", badMetronome, true, true,
         "ALSA port \"99:0\": no such client (see the list of ports)"},
    };
    for (const Case& c : cases) {
        alsaThere = c.alsa, jackThere = c.jack;
        outs.clear();
        metronomes.clear();
        error.clear();
        EXPECT_FALSE(attach(c.settings)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(outs.empty()) << c.what;
        EXPECT_TRUE(metronomes.empty()) << c.what;
    }
}

TEST_F(AttachFixture, NamedPortsAreConnectedAndNamedInTheNotice) {
    HostMidiSettings settings;
    settings.midiOut = "Synth Module";
    settings.metronome = MetronomeMode::bell;
    ASSERT_TRUE(attach(settings)) << error;
    EXPECT_EQ(opened->out(OWN_OUT_NAME)->connectTo, "Synth Module");
    EXPECT_EQ(opened->out(OWN_METRONOME_NAME), nullptr) << "the bell replaces the port";
    EXPECT_EQ(metronomes.size(), 1u);
    EXPECT_EQ(notice, "MIDI via ALSA sequencer: MIDI OUT \"130:VANTOR MIDI OUT\" -> Synth Module, "
                      "MIDI IN \"130:VANTOR MIDI IN\", metronome: terminal bell");
}

// Where ports go both ways the card's MIDI IN and OUT are one port named by its numbers, as a
// hardware card's, so that the ALSA tools' client:port reaches both jacks; the metronome is
// the next port.
TEST_F(AttachFixture, WherePortsGoBothWaysTheCardIsOnePortAndTheMetronomeTheNext) {
    alsaDuplex = true;
    ASSERT_TRUE(attach(HostMidiSettings{})) << error;
    ASSERT_EQ(opened->outs.size(), 2u);
    EXPECT_EQ(opened->outs[0]->ownName, OWN_CARD_NAME);
    EXPECT_EQ(opened->inName, OWN_CARD_NAME);
    EXPECT_EQ(opened->outs[1]->ownName, OWN_METRONOME_NAME);
    EXPECT_EQ(notice, "MIDI via ALSA sequencer: MIDI OUT and IN \"VANTOR MIDI\" (130:0), "
                      "metronome \"VANTOR metronome\" (130:1)");

    for (std::uint8_t b : {0x90, 0x3C, 0x40}) outs[0]->midi_byte(b, 7 * NS_PER_MS);
    metronomes[0]->metronome_click(true, 8 * NS_PER_MS);
    EXPECT_EQ(opened->outs[0]->sent.size(), 1u) << "MIDI OUT leaves by the card's port";
    EXPECT_EQ(opened->outs[1]->sent.size(), 2u) << "the click and its release, on port 1";
    machine->shutdown();

    // Connections named by the user follow the port in the line, out first.
    machine = std::make_unique<Machine>(config, ClockKind::virtual_);
    HostMidiSettings named;
    named.midiOut = "Synth Module";
    named.midiIn = "24:0";
    named.metronome = MetronomeMode::none;
    synthGives = true;
    ASSERT_TRUE(attach(named)) << error;
    EXPECT_EQ(notice, "MIDI via ALSA sequencer: MIDI OUT and IN \"VANTOR MIDI\" (130:0) -> Synth "
                      "Module <- 24:0, metronome off");
}

TEST_F(AttachFixture, OffMeansNoBackEndIsTouched) {
    HostMidiSettings settings;
    settings.backend = MidiBackendChoice::none;
    settings.midiOut = "Synth Module";
    ASSERT_TRUE(attach(settings)) << error;
    EXPECT_TRUE(tried.empty());
    EXPECT_TRUE(outs.empty());
    EXPECT_EQ(metronomes.size(), 1u);
    EXPECT_EQ(notice, "MIDI is off (VANTOR_MIDI=none): the card's MIDI jacks are not connected; "
                      "metronome: terminal bell");
}

TEST_F(AttachFixture, TheCableCarriesMidiOutBackToMidiInWithTheSameTimes) {
    attach_cable(*machine, jacks);
    ASSERT_EQ(outs.size(), 1u);
    const std::pair<std::uint8_t, Nanos> wire[] = {{0x90, 3 * NS_PER_MS},
                                                   {0x3C, 3 * NS_PER_MS + MIDI_BYTE_TIME},
                                                   {0x40, 3 * NS_PER_MS + 2 * MIDI_BYTE_TIME}};
    machine->idle_until(4 * NS_PER_MS);
    for (auto [byte, start] : wire) outs[0]->midi_byte(byte, start);
    EXPECT_TRUE(cardIn.bytes.empty()) << "handed over from a timer, not from inside the send";
    machine->idle_until(5 * NS_PER_MS);
    const std::vector<std::pair<std::uint8_t, Nanos>> expected(std::begin(wire), std::end(wire));
    EXPECT_EQ(cardIn.bytes, expected);
}

// However the program ends, the notes our messages left on (and a held pedal) are released on
// MIDI OUT, and the back end is given the time to send them before its ports close.
TEST_F(AttachFixture, WhatIsLeftSoundingIsReleasedBeforeThePortsClose) {
    ASSERT_TRUE(attach(HostMidiSettings{})) << error;
    const std::vector<std::uint8_t> played = {
        0x90, 60, 100, 62,   90,     // two notes on channel 1 (the second by running status)
        0x80, 60, 64,                // the first ended
        0x99, 36, 127,               // a drum on channel 10
        0x99, 36, 0,                 // ended by a Note On with velocity 0
        0xB3, 64, 127,               // the pedal down on channel 4
        0x93, 70, 80,                // a note under it
        0xB5, 64, 127, 0xB5, 64, 0,  // a pedal pressed and let go on channel 6
        0x9F, 10, 1,   11,   1,  0xBF, 123, 0,  // notes ended by All Notes Off on channel 16
    };
    for (std::uint8_t b : played) outs[0]->midi_byte(b, 5 * NS_PER_MS);
    auto& sent = opened->out(OWN_OUT_NAME)->sent;
    const std::size_t before = sent.size();
    machine->shutdown();

    std::vector<std::vector<std::uint8_t>> released;
    for (std::size_t i = before; i < sent.size(); ++i) released.push_back(sent[i].bytes);
    const std::vector<std::vector<std::uint8_t>> expected = {
        {0x80, 62, 0x40}, {0x83, 70, 0x40}, {0xB3, 64, 0}};
    EXPECT_EQ(released, expected);
    EXPECT_TRUE(opened->flushedBeforeStop);
    EXPECT_EQ(opened->sentBeforeFlush, sent.size() + opened->out(OWN_METRONOME_NAME)->sent.size());
    EXPECT_TRUE(opened->stopped);
}

// While the program runs, the notice of where MIDI goes follows the host: it says which of
// our ports nothing is connected to and how to connect them, and, once each, that input was
// dropped and that the server went away.
TEST_F(AttachFixture, TheNoticeFollowsConnectionsDropsAndTheServer) {
    ASSERT_TRUE(attach(HostMidiSettings{})) << error;
    opened->connected = {{OWN_OUT_NAME, 0}, {OWN_IN_NAME, 0}};
    const auto afterALook = [this] {
        const Nanos end = machine->now() + 1100 * NS_PER_MS;
        while (machine->now() < end) machine->idle_until(end);  // bytes on the wire wake it
        return machine->notices().where();
    };
    const std::string ports =
        "MIDI via ALSA sequencer: MIDI OUT \"130:VANTOR MIDI OUT\", MIDI IN \"130:VANTOR MIDI "
        "IN\", metronome \"130:VANTOR metronome\"";
    EXPECT_EQ(afterALook(),
              ports + "; nothing is connected to MIDI OUT or MIDI IN yet: connect with aconnect "
                      "(./vantor ports lists the ports) or name them in VANTOR_MIDI_OUT and "
                      "VANTOR_MIDI_IN");
    opened->connected[OWN_OUT_NAME] = 1;
    EXPECT_EQ(afterALook(), ports + "; nothing is connected to MIDI IN yet: connect with "
                                    "aconnect (./vantor ports lists the ports) or name them in "
                                    "VANTOR_MIDI_IN");
    opened->connected[OWN_IN_NAME] = 2;
    EXPECT_EQ(afterALook(), ports);
    EXPECT_TRUE(machine->notices().events().empty());

    // A flood far beyond what the wire carries: the queue drops, and it is said once.
    const std::vector<std::uint8_t> flood(HostInputFeed::QUEUE_SIZE + 3000, 0xF8);
    for (int burst = 0; burst < 3; ++burst) {
        opened->handler->host_bytes(flood.data(), flood.size(), monotonic_now());
        afterALook();
    }
    ASSERT_EQ(machine->notices().events(),
              std::vector<std::string>{
                  "MIDI IN gets more than a MIDI cable carries: input is being dropped"});

    opened->isGone = true;
    EXPECT_EQ(afterALook(), "");
    afterALook();
    ASSERT_EQ(machine->notices().events().size(), 2u);
    EXPECT_EQ(machine->notices().events()[1],
              "the ALSA sequencer server has gone: the card's MIDI jacks are no longer connected");

    // At the end, the count of what was dropped.
    machine->shutdown();
    ASSERT_EQ(machine->notices().events().size(), 3u);
    EXPECT_EQ(machine->notices().events()[2].rfind("MIDI IN: ", 0), 0u);
    EXPECT_NE(machine->notices().events()[2].find(" bytes dropped in all"), std::string::npos);
}
