// The whole road over JACK: a program drives the emulated card in UART mode through its two
// ports on a real-time machine; the card's MIDI OUT reaches jack_midi_dump and jack_midiseq's
// notes come back through the card's MIDI IN to the data port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "api/pc.h"
#include "machine/machine.h"
#include "midi/host_midi.h"
#include "midi/testing/jack_rig.h"
#include "mpu401/mpu401.h"

using namespace vantor;
using namespace vantor::testing;

namespace {

constexpr std::uint16_t DATA = 0x330, STATUS = 0x331;
constexpr std::uint8_t OUTPUT_BUSY = 0x40, NOTHING_TO_READ = 0x80;

struct Env {
    Env(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (auto [name, value] : values) {
            names.push_back(name);
            setenv(name, value, 1);
        }
    }
    ~Env() {
        for (const char* name : names) unsetenv(name);
    }
    std::vector<const char*> names;
};

}  // namespace

TEST(CardOverJack, UartModeBytesLeaveWholeAndJackInputReachesTheDataPort) {
    JackServer server(128);
    ASSERT_TRUE(server.up()) << server.why();
    const auto dumpFile = std::filesystem::temp_directory_path() /
                          ("vantor-card-dump-" + std::to_string(getpid()) + ".txt");
    ChildProcess dump({"stdbuf", "-oL", "jack_midi_dump", "-a", "vantor-card-dump"}, dumpFile);
    // A quarter-second loop: note 62 at frame 0 for 6000 frames.
    ChildProcess seq({"jack_midiseq", "vantor-card-seq", "12000", "0", "62", "6000"}, {});
    ASSERT_TRUE(wait_for_jack_port("vantor-card-dump:input"));
    ASSERT_TRUE(wait_for_jack_port("vantor-card-seq:out"));
    const Env env{{"VANTOR_MIDI", "jack"},
                  {"VANTOR_MIDI_OUT", "vantor-card-dump:input"},
                  {"VANTOR_MIDI_IN", "vantor-card-seq:out"},
                  {"VANTOR_METRONOME", "none"}};

    MachineConfig config;
    config.cards.front().irq = 0;  // polled: no handler is needed
    Machine machine(config, ClockKind::real);
    auto owned = std::make_unique<Mpu401>(machine.scheduler(), machine.bus_irq_line(0),
                                          config.cards.front());
    Mpu401& card = *owned;
    card.install(machine.bus());
    machine.own(std::move(owned));
    const MidiJackEnds jacks{&card, [&card](MidiByteSink* s) { card.add_midi_out(s); },
                             [&card](MetronomeSink* s) { card.add_metronome(s); }};
    std::string error;
    ASSERT_TRUE(attach_host_midi(machine, jacks, error)) << error;

    std::vector<std::uint8_t> received;
    const auto takeInput = [&] {
        while (!(inp(STATUS) & NOTHING_TO_READ)) received.push_back(inp(DATA));
    };
    outp(STATUS, 0x3F);  // UART mode
    while (inp(STATUS) & NOTHING_TO_READ) machine.idle_until(machine.now() + 100 * NS_PER_US);
    ASSERT_EQ(inp(DATA), 0xFE);

    // Notes in running status, a clock inside one of them, a System Exclusive message.
    const std::vector<std::uint8_t> out = {0x90, 0x3C, 0x40, 0x3E, 0xF8, 0x40, 0x40, 0x00, 0xF0,
                                           0x7D, 0x01, 0x02, 0x03, 0xF7, 0xB0, 0x07, 0x64};
    for (std::uint8_t byte : out) {
        while (inp(STATUS) & OUTPUT_BUSY) {
            takeInput();
            machine.idle_until(machine.now() + 100 * NS_PER_US);
        }
        outp(DATA, byte);
    }
    // Listen for a second and a half: about six loops of the sequencer's note.
    const Nanos until = machine.now() + 1500 * NS_PER_MS;
    while (machine.now() < until) {
        takeInput();
        machine.idle_until(machine.now() + 2 * NS_PER_MS);
    }
    machine.shutdown();
    dump.stop();
    seq.stop();

    const auto events = parse_midi_dump(read_file(dumpFile));
    std::filesystem::remove(dumpFile);
    std::vector<std::vector<std::uint8_t>> dumped;
    for (const auto& e : events) dumped.push_back(e.bytes);
    const std::vector<std::vector<std::uint8_t>> expected = {{0x90, 0x3C, 0x40},
                                                             {0xF8},
                                                             {0x90, 0x3E, 0x40},
                                                             {0x90, 0x40, 0x00},
                                                             {0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7},
                                                             {0xB0, 0x07, 0x64},
                                                             // the two notes left on, let go
                                                             // as the machine shuts down
                                                             {0x80, 0x3C, 0x40},
                                                             {0x80, 0x3E, 0x40}};
    EXPECT_EQ(dumped, expected);

    // MIDI IN in UART mode: the sequencer's messages byte for byte, whole and in order.
    std::size_t first = 0;
    while (first < received.size() && received[first] != 0x90) ++first;
    ASSERT_GE(received.size() - first, 5u * 6) << "too little came back";
    for (std::size_t i = first; i + 5 < received.size(); i += 6) {
        const std::vector<std::uint8_t> pair(received.begin() + static_cast<long>(i),
                                             received.begin() + static_cast<long>(i) + 6);
        EXPECT_EQ(pair, (std::vector<std::uint8_t>{0x90, 62, 0x40, 0x80, 62, 0x40})) << "at " << i;
    }
}
