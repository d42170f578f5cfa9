// MIDI over a real JACK server (jackd with the dummy driver, private name, started and
// stopped here) with JACK's own tools on the other end: jack_midi_dump reads the card's MIDI
// OUT, jack_midiseq plays into its MIDI IN. And the ALSA back end where the machine has a
// sequencer, or its one-line failure where it has none.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "machine/machine.h"
#include "midi/host_edge.h"
#include "midi/host_midi.h"
#include "midi/testing/jack_rig.h"

using namespace vantor;
using namespace vantor::testing;

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::filesystem::path temp_file(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("vantor-midi-" + std::to_string(getpid()) + "-" + name);
}

struct Collected final : HostInputHandler {
    std::mutex mutex;
    std::vector<std::pair<std::uint8_t, Nanos>> bytes;
    void host_bytes(const std::uint8_t* data, std::size_t size, Nanos at) override {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < size; ++i) bytes.emplace_back(data[i], at);
    }
    void host_flush() override {}
    std::size_t count() {
        std::lock_guard lock(mutex);
        return bytes.size();
    }
};

}  // namespace

TEST(JackMidi, MidiOutArrivesAtJackMidiDumpWholeAndInOrder) {
    JackServer server(64);
    ASSERT_TRUE(server.up()) << server.why();
    const auto dumpFile = temp_file("dump.txt");
    ChildProcess dump({"stdbuf", "-oL", "jack_midi_dump", "-a", "vantor-dump"}, dumpFile);
    ASSERT_TRUE(wait_for_jack_port("vantor-dump:input"));

    std::string error;
    auto backend = open_jack_backend(error);
    ASSERT_TRUE(backend) << error;
    HostOutPort* port = backend->open_output(OWN_OUT_NAME, "vantor-dump:input", error);
    ASSERT_TRUE(port) << error;
    ASSERT_TRUE(backend->start(error)) << error;

    // The wire as the card would put it out: running status, clocks inside messages, a
    // System Exclusive message longer than a JACK period's worth of wire, system common.
    std::vector<std::uint8_t> wire;
    std::vector<std::vector<std::uint8_t>> expected;
    for (int i = 0; i < 40; ++i) {
        const std::uint8_t note = static_cast<std::uint8_t>(40 + i);
        if (i % 8 == 0) {
            wire.insert(wire.end(), {0x90, note, 0x64});
        } else {
            wire.insert(wire.end(), {note, 0xF8, 0x64});  // running status with a clock inside
            expected.push_back({0xF8});
        }
        expected.push_back({0x90, note, 0x64});
    }
    std::vector<std::uint8_t> sysex{0xF0, 0x7D};
    for (int i = 0; i < 300; ++i) sysex.push_back(static_cast<std::uint8_t>(i & 0x7F));
    sysex.push_back(0xF7);
    wire.insert(wire.end(), sysex.begin(), sysex.end());
    expected.push_back(sysex);
    wire.insert(wire.end(), {0xF2, 0x10, 0x02, 0xC3, 0x05, 0x06, 0xFC});
    expected.push_back({0xF2, 0x10, 0x02});
    expected.push_back({0xC3, 0x05});
    expected.push_back({0xC3, 0x06});
    expected.push_back({0xFC});

    // The dump's port is there before its client runs: what is sent before that is never
    // seen. Active sensing until the dump shows one, then the wire.
    for (int tries = 0; read_file(dumpFile).empty(); ++tries) {
        ASSERT_LT(tries, 100) << "jack_midi_dump shows nothing";
        HostOutSink probe(*port, monotonic_now(), backend->output_latency());
        probe.midi_byte(0xFE, 0);
        sleep_ms(50);
    }
    HostOutSink sink(*port, monotonic_now(), backend->output_latency());
    Nanos start = 20 * NS_PER_MS;
    for (std::uint8_t byte : wire) {
        sink.midi_byte(byte, start);
        start += MIDI_BYTE_TIME;
    }
    sleep_ms(static_cast<int>(start / NS_PER_MS) + 200);
    backend->stop();
    dump.stop();

    auto events = parse_midi_dump(read_file(dumpFile));
    while (!events.empty() && events.front().bytes == std::vector<std::uint8_t>{0xFE})
        events.erase(events.begin());
    if (std::getenv("VANTOR_KEEP_DUMP")) std::printf("%s\n", read_file(dumpFile).c_str());
    std::filesystem::remove(dumpFile);
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].bytes, expected[i]) << "message " << i;
        if (i > 0) {
            EXPECT_GE(events[i].frame, events[i - 1].frame) << "message " << i;
        }
    }
    // Inside their period at their own offsets, not all at its start. The dump counts frames
    // from the start of its first period, so a frame modulo 64 is the offset. (A server
    // without real-time priority on a busy host misses cycles now and then; what was due
    // meanwhile then goes at offset 0, so only a spread is asked for, not exact times: the
    // benchmark measures those.)
    std::set<std::int64_t> offsets;
    for (const auto& event : events) offsets.insert(event.frame % 64);
    EXPECT_GE(offsets.size(), 8u);
}

TEST(JackMidi, MidiInFromJackMidiseqCarriesFrameTimesNotPeriodTimes) {
    // 256 frames a period: stamps taken at the callback would be off by whole milliseconds.
    JackServer server(256);
    ASSERT_TRUE(server.up()) << server.why();
    // A half-second loop: note 60 at frame 0 for 8000 frames, note 64 at frame 12000 for 2000.
    ChildProcess seq(
        {"jack_midiseq", "vantor-seq", "24000", "0", "60", "8000", "12000", "64", "2000"},
        std::filesystem::path());
    ASSERT_TRUE(wait_for_jack_port("vantor-seq:out"));

    std::string error;
    auto backend = open_jack_backend(error);
    ASSERT_TRUE(backend) << error;
    Collected collected;
    ASSERT_TRUE(backend->open_input(OWN_IN_NAME, "vantor-seq:out", &collected, error)) << error;
    ASSERT_TRUE(backend->start(error)) << error;
    for (int waited = 0; waited < 5000 && collected.count() < 40 * 3; waited += 20) sleep_ms(20);
    backend->stop();
    seq.stop();

    std::lock_guard lock(collected.mutex);
    const auto& bytes = collected.bytes;
    ASSERT_GE(bytes.size(), 36u);
    // Whole messages in order: note on 60, note off 60, note on 64, note off 64, again.
    std::size_t first = 0;
    while (first < bytes.size() && !(bytes[first].first == 0x90 && bytes[first + 1].first == 60))
        first += 3;
    ASSERT_LT(first + 24, bytes.size());
    const std::uint8_t order[4][2] = {{0x90, 60}, {0x80, 60}, {0x90, 64}, {0x80, 64}};
    const double loopShare[4] = {0.0, 8000 / 24000.0, 12000 / 24000.0, 14000 / 24000.0};
    const std::size_t messages = (bytes.size() - first) / 3;
    for (std::size_t m = 0; m < messages; ++m) {
        const auto& status = bytes[first + 3 * m];
        ASSERT_EQ(status.first, order[m % 4][0]) << "message " << m;
        ASSERT_EQ(bytes[first + 3 * m + 1].first, order[m % 4][1]) << "message " << m;
        EXPECT_LT(bytes[first + 3 * m + 2].first, 0x80);
        EXPECT_EQ(bytes[first + 3 * m + 2].second, status.second) << "one event, one stamp";
    }
    // Each stamp sits where its frame is in the loop, not at a period boundary (which would
    // put the note at frame 12000, 46.875 periods in, off by 224 frames, 4.7 ms). The loop is
    // measured by the stamps themselves, since the dummy driver's frames only roughly keep
    // to the wall clock. Missed cycles on a busy host (tests side by side, no real-time
    // priority) move some; at least half must fit, where stamps taken at the callback
    // would fit almost never.
    int checked = 0, fitting = 0;
    for (std::size_t loop = 0; 4 * (loop + 1) < messages; ++loop) {
        const Nanos loopStart = bytes[first + 12 * loop].second;
        const double loopMs =
            static_cast<double>(bytes[first + 12 * (loop + 1)].second - loopStart) / NS_PER_MS;
        for (std::size_t k = 1; k < 4; ++k) {
            const double atMs =
                static_cast<double>(bytes[first + 12 * loop + 3 * k].second - loopStart) /
                NS_PER_MS;
            ++checked;
            if (std::abs(atMs - loopShare[k] * loopMs) <= 0.3) ++fitting;
        }
    }
    ASSERT_GE(checked, 18);
    EXPECT_GE(fitting * 2, checked) << fitting << " of " << checked << " within 0.3 ms";
}

TEST(JackMidi, TheMachineAttachesToJackAndRefusesANamedPortThatIsNotThere) {
    JackServer server(128);
    ASSERT_TRUE(server.up()) << server.why();
    MachineConfig config;
    Machine machine(config, ClockKind::real);
    struct : MidiByteSink {
        void midi_byte(std::uint8_t, Nanos) override {}
    } cardIn;
    std::vector<MidiByteSink*> outs;
    std::vector<MetronomeSink*> metronomes;
    const MidiJackEnds jacks{&cardIn, [&](MidiByteSink* s) { outs.push_back(s); },
                             [&](MetronomeSink* s) { metronomes.push_back(s); }};
    // The MIDI road alone: the built-in synthesizer would add a listener of its own to both
    // outputs (its tests are in platform/synth and integration/).
    setenv("VANTOR_SYNTH", "off", 1);
    setenv("VANTOR_MIDI", "jack", 1);
    setenv("VANTOR_MIDI_OUT", "system:no_such_port", 1);
    std::string error;
    EXPECT_FALSE(attach_host_midi(machine, jacks, error));
    EXPECT_EQ(error, "JACK port \"system:no_such_port\": no such MIDI port (JACK wants the full "
                     "name client:port)");
    unsetenv("VANTOR_MIDI_OUT");
    ASSERT_TRUE(attach_host_midi(machine, jacks, error)) << error;
    EXPECT_EQ(outs.size(), 1u);
    EXPECT_EQ(metronomes.size(), 1u);
    EXPECT_TRUE(wait_for_jack_port("VANTOR:VANTOR MIDI OUT"));
    EXPECT_TRUE(wait_for_jack_port("VANTOR:VANTOR MIDI IN"));
    EXPECT_TRUE(wait_for_jack_port("VANTOR:VANTOR metronome"));
    machine.shutdown();
    unsetenv("VANTOR_MIDI");
    unsetenv("VANTOR_SYNTH");
}

TEST(JackMidi, TheMetronomeClicksOnItsOwnPortAndNeverOnMidiOut) {
    JackServer server(128);
    ASSERT_TRUE(server.up()) << server.why();
    const auto clickFile = temp_file("clicks.txt"), outFile = temp_file("out.txt");
    ChildProcess clicks({"stdbuf", "-oL", "jack_midi_dump", "-a", "vantor-click-dump"}, clickFile);
    ChildProcess out({"stdbuf", "-oL", "jack_midi_dump", "-a", "vantor-out-dump"}, outFile);
    ASSERT_TRUE(wait_for_jack_port("vantor-click-dump:input"));
    ASSERT_TRUE(wait_for_jack_port("vantor-out-dump:input"));
    setenv("VANTOR_SYNTH", "off", 1);
    setenv("VANTOR_MIDI", "jack", 1);
    setenv("VANTOR_MIDI_OUT", "vantor-out-dump:input", 1);
    setenv("VANTOR_METRONOME", "vantor-click-dump:input", 1);
    setenv("VANTOR_METRONOME_NOTES", "34,33,16", 1);
    MachineConfig config;
    Machine machine(config, ClockKind::real);
    std::vector<MetronomeSink*> metronomes;
    const MidiJackEnds jacks{nullptr, [](MidiByteSink*) {},
                             [&](MetronomeSink* s) { metronomes.push_back(s); }};
    std::string error;
    const bool attached = attach_host_midi(machine, jacks, error);
    for (const char* name : {"VANTOR_MIDI", "VANTOR_MIDI_OUT", "VANTOR_METRONOME",
                             "VANTOR_METRONOME_NOTES", "VANTOR_SYNTH"})
        unsetenv(name);
    ASSERT_TRUE(attached) << error;
    ASSERT_EQ(metronomes.size(), 1u);
    machine.idle_until(machine.now());  // a real-time machine's clock catches up with the wall
    metronomes[0]->metronome_click(true, machine.now());
    metronomes[0]->metronome_click(false, machine.now() + 250 * NS_PER_MS);
    machine.idle_until(machine.now() + 450 * NS_PER_MS);
    machine.shutdown();
    clicks.stop();
    out.stop();
    const auto clicked = parse_midi_dump(read_file(clickFile));
    const auto onMidiOut = parse_midi_dump(read_file(outFile));
    std::filesystem::remove(clickFile);
    std::filesystem::remove(outFile);
    ASSERT_EQ(clicked.size(), 4u);
    EXPECT_EQ(clicked[0].bytes, (std::vector<std::uint8_t>{0x9F, 34, 127}));
    EXPECT_EQ(clicked[1].bytes, (std::vector<std::uint8_t>{0x8F, 34, 0x40}));
    EXPECT_EQ(clicked[2].bytes, (std::vector<std::uint8_t>{0x9F, 33, 96}));
    EXPECT_EQ(clicked[3].bytes, (std::vector<std::uint8_t>{0x8F, 33, 0x40}));
    // A short note: the off comes 30 ms after the on (1440 frames at 48 kHz, give or take a
    // period the dump may miss).
    EXPECT_NEAR(static_cast<double>(clicked[1].frame - clicked[0].frame), 1440.0, 130.0);
    EXPECT_TRUE(onMidiOut.empty());
}

TEST(JackMidi, ThePortListingShowsJackPortsWithTheirDirection) {
    JackServer server(128);
    ASSERT_TRUE(server.up()) << server.why();
    ChildProcess seq({"jack_midiseq", "vantor-list-seq", "24000", "0", "60", "100"}, {});
    ChildProcess dump({"jack_midi_dump", "vantor-list-dump"}, {});
    ASSERT_TRUE(wait_for_jack_port("vantor-list-seq:out"));
    ASSERT_TRUE(wait_for_jack_port("vantor-list-dump:input"));
    std::ostringstream listing;
    EXPECT_EQ(list_host_midi_ports(listing), 0);
    const std::string text = listing.str();
    EXPECT_NE(text.find("JACK MIDI ports"), std::string::npos) << text;
    EXPECT_NE(text.find("  vantor-list-seq:out  (gives MIDI)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  vantor-list-dump:input  (takes MIDI)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("system:playback_1"), std::string::npos) << "audio ports are left out";
}

// A server with no MIDI port at all (only the dummy driver's audio): the list says so rather
// than ending at its heading.
TEST(JackMidi, AnEmptyPortListingSaysNone) {
    JackServer server(128);
    ASSERT_TRUE(server.up()) << server.why();
    std::ostringstream listing;
    EXPECT_EQ(list_host_midi_ports(listing), 0);
    const std::string text = listing.str();
    EXPECT_NE(
        text.find("JACK MIDI ports (VANTOR_MIDI=jack; name one by its full name):\n  (none)\n"),
        std::string::npos)
        << text;
}

// The server named in JACK_DEFAULT_SERVER is named in the line: another server may be running,
// and "no server is running" would send the user looking in the wrong place.
TEST(JackMidi, AskingForJackWithNoServerIsOneClearLine) {
    const std::string name = "vantor-none-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    std::string error;
    EXPECT_EQ(open_jack_backend(error), nullptr);
    EXPECT_EQ(error, "JACK: no server named \"" + name +
                         "\" is running (JACK_DEFAULT_SERVER; could not connect)");
    unsetenv("JACK_DEFAULT_SERVER");
}

TEST(AlsaMidi, OpensWhereThereIsASequencerAndFailsInOneLineWhereNot) {
    std::string error;
    auto first = open_alsa_backend(error);
    if (!std::filesystem::exists("/dev/snd/seq")) {
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(error.rfind("ALSA sequencer: cannot open /dev/snd/seq: ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        GTEST_SKIP() << "no /dev/snd/seq here: " << error;
    }
    ASSERT_TRUE(first) << error;
    // Two clients: the first one's MIDI OUT to the second one's MIDI IN, named the ALSA way.
    auto second = open_alsa_backend(error);
    ASSERT_TRUE(second) << error;
    Collected collected;
    ASSERT_TRUE(second->open_input(OWN_IN_NAME, "", &collected, error)) << error;
    ASSERT_TRUE(second->start(error)) << error;
    HostOutPort* out = first->open_output(OWN_OUT_NAME, second->full_name(OWN_IN_NAME), error);
    ASSERT_TRUE(out) << error;
    ASSERT_TRUE(first->start(error)) << error;
    const std::uint8_t note[3] = {0x90, 0x3C, 0x40};
    const std::uint8_t sysex[5] = {0xF0, 0x7D, 0x01, 0x02, 0xF7};
    out->send(note, 3, monotonic_now());
    out->send(sysex, 5, monotonic_now() + 10 * NS_PER_MS);
    for (int waited = 0; waited < 2000 && collected.count() < 8; waited += 10) sleep_ms(10);
    first->stop();
    second->stop();
    std::lock_guard lock(collected.mutex);
    std::vector<std::uint8_t> got;
    for (auto [b, at] : collected.bytes) got.push_back(b);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0x90, 0x3C, 0x40, 0xF0, 0x7D, 0x01, 0x02, 0xF7}));
}

// As a hardware card's, our card port goes both ways and the ALSA tools reach it by number:
// another client writes to "N:0" to reach MIDI IN and reads "N:0" to hear MIDI OUT; the
// metronome is "N:1". The other client names it by number and by names.
TEST(AlsaMidi, TheCardsPortGoesBothWaysAndIsReachedByNumberOrName) {
    if (!std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "no /dev/snd/seq here";
    std::string error;
    auto card = open_alsa_backend(error);
    ASSERT_TRUE(card) << error;
    Collected atCard;
    HostOutPort* cardOut = card->open_output(OWN_CARD_NAME, "", error);
    ASSERT_TRUE(cardOut) << error;
    ASSERT_TRUE(card->open_input(OWN_CARD_NAME, "", &atCard, error)) << error;
    ASSERT_TRUE(card->open_output(OWN_METRONOME_NAME, "", error)) << error;
    ASSERT_TRUE(card->start(error)) << error;
    const std::string number = card->full_name(OWN_CARD_NAME);
    ASSERT_EQ(number.substr(number.find(':')), ":0");
    EXPECT_EQ(card->full_name(OWN_METRONOME_NAME), number.substr(0, number.find(':')) + ":1");

    for (const std::string& named : {number, std::string("VANTOR:VANTOR MIDI")}) {
        SCOPED_TRACE(named);
        auto peer = open_alsa_backend(error);
        ASSERT_TRUE(peer) << error;
        Collected atPeer;
        HostOutPort* peerOut = peer->open_output(OWN_OUT_NAME, named, error);
        ASSERT_TRUE(peerOut) << error;
        ASSERT_TRUE(peer->open_input(OWN_IN_NAME, named, &atPeer, error)) << error;
        ASSERT_TRUE(peer->start(error)) << error;
        {
            std::lock_guard lock(atCard.mutex);
            atCard.bytes.clear();
        }
        const std::uint8_t in[3] = {0x90, 0x3C, 0x40};
        const std::uint8_t out[3] = {0xB0, 0x07, 0x64};
        peerOut->send(in, 3, monotonic_now());
        cardOut->send(out, 3, monotonic_now());
        for (int waited = 0; waited < 2000 && (atCard.count() < 3 || atPeer.count() < 3);
             waited += 10)
            sleep_ms(10);
        peer->stop();
        auto bytesOf = [](Collected& c) {
            std::lock_guard lock(c.mutex);
            std::vector<std::uint8_t> got;
            for (auto [b, at] : c.bytes) got.push_back(b);
            return got;
        };
        EXPECT_EQ(bytesOf(atCard), (std::vector<std::uint8_t>{0x90, 0x3C, 0x40}));
        EXPECT_EQ(bytesOf(atPeer), (std::vector<std::uint8_t>{0xB0, 0x07, 0x64}));
    }
    card->stop();
}
