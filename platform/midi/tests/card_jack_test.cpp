// The whole road over JACK: a program drives the emulated card in UART mode through its two
// ports on a real-time machine; the card's MIDI OUT reaches jack_midi_dump and jack_midiseq's
// notes come back through the card's MIDI IN to the data port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "api/pc.h"
#include "jack_peer.h"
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

// A machine whose card is polled: no interrupt handler is needed.
MachineConfig polled_card_config() {
    MachineConfig config;
    config.cards.front().irq = 0;
    return config;
}

// Puts the card on `machine` (made with polled_card_config()) and its jacks on the host's MIDI
// as the environment says.
bool attach_polled_card(Machine& machine, std::string& error) {
    auto owned = std::make_unique<Mpu401>(machine.scheduler(), machine.bus_irq_line(0),
                                          machine.config().cards.front());
    Mpu401& card = *owned;
    card.install(machine.bus());
    machine.own(std::move(owned));
    const MidiJackEnds jacks{&card, [&card](MidiByteSink* s) { card.add_midi_out(s); },
                             [&card](MetronomeSink* s) { card.add_metronome(s); }};
    return attach_host_midi(machine, jacks, error);
}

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

    Machine machine(polled_card_config(), ClockKind::real);
    std::string error;
    ASSERT_TRUE(attach_polled_card(machine, error)) << error;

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

namespace {

// Writes a command to the card and takes its acknowledge (recorded bytes that come first are
// kept in `take`).
void command(std::uint8_t cmd, std::vector<std::uint8_t>& take, Machine& machine) {
    outp(STATUS, cmd);
    for (;;) {
        while (inp(STATUS) & NOTHING_TO_READ) machine.idle_until(machine.now() + 100 * NS_PER_US);
        const std::uint8_t byte = inp(DATA);
        if (byte == 0xFE) return;
        take.push_back(byte);
    }
}

// A recorded item: its clock in the take (timing bytes and overflows added up) and its message.
struct Recorded {
    long clock;
    std::vector<std::uint8_t> message;
};

// The card's recording stream: T message | 0xF8 (240 clocks) | T 0xFC (the end); running
// status toward the host is allowed.
std::vector<Recorded> parse_take(const std::vector<std::uint8_t>& take) {
    std::vector<Recorded> items;
    long clock = 0;
    std::uint8_t running = 0;
    for (std::size_t i = 0; i < take.size();) {
        const std::uint8_t b = take[i++];
        if (b == 0xF8) {
            clock += 240;
            continue;
        }
        if (b > 0xEF || i >= take.size()) break;  // not a timing byte: the stream is broken
        clock += b;
        std::uint8_t status = take[i];
        if (status == 0xFC) break;
        if (status & 0x80) {
            running = status;
            ++i;
        }
        std::vector<std::uint8_t> message{running};
        for (int n = 0; n < 2 && i < take.size(); ++n) message.push_back(take[i++]);
        items.push_back({clock, message});
    }
    return items;
}

// One take of three loops of the notes through a card of its own (a fresh machine on the
// server, its MIDI IN connected to `source`), at tempo 200 and 192 clocks a quarter.
std::vector<std::uint8_t> record_a_take(const char* source) {
    const Env env{
        {"VANTOR_MIDI", "jack"}, {"VANTOR_MIDI_IN", source}, {"VANTOR_METRONOME", "none"}};
    Machine machine(polled_card_config(), ClockKind::real);
    std::string error;
    if (!attach_polled_card(machine, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    std::vector<std::uint8_t> take;
    command(0xFF, take, machine);  // reset
    command(0xC8, take, machine);  // 192 clocks a quarter
    command(0xE0, take, machine);  // tempo:
    outp(DATA, 200);
    command(0x8C, take, machine);  // no measure ends in the take
    take.clear();
    command(0x22, take, machine);  // start recording
    // Three loops, taken as a program's loop takes them: reading the status port over and
    // over, so the machine runs ahead of the wall clock as far as the pacing lets it.
    const Nanos until = machine.now() + 2300 * NS_PER_MS;
    while (machine.now() < until) {
        if (!(inp(STATUS) & NOTHING_TO_READ)) take.push_back(inp(DATA));
    }
    command(0x11, take, machine);  // stop: T, 0xFC follow
    for (int waited = 0; waited < 100 && (take.empty() || take.back() != 0xFC); ++waited) {
        while (!(inp(STATUS) & NOTHING_TO_READ)) take.push_back(inp(DATA));
        machine.idle_until(machine.now() + NS_PER_MS);
    }
    machine.shutdown();
    return take;
}

}  // namespace

TEST(CardOverJack, ATakeFromJackMidiseqHasEveryTimingByteWithinAClockOfItsNotesTimes) {
    // At tempo 200 and 192 clocks a quarter the card counts 640 clocks a second (1.5625 ms).
    constexpr double CLOCKS_PER_US = 200.0 * 192 / 60 / 1e6;
    JackServer server(256, true);
    ASSERT_TRUE(server.up()) << server.why();
    // A 750 ms loop of four short notes at uneven distances (none a whole number of clocks
    // apart), each note a pitch of its own.
    ChildProcess seq({"jack_midiseq", "vantor-take-seq", "36000", "0", "60", "1000", "9000", "62",
                      "1000", "21000", "64", "1000", "30000", "65", "1000"},
                     {});
    ASSERT_TRUE(wait_for_jack_port("vantor-take-seq:out"));
    // The exact times: the same notes as JACK delivers them to a client of the test's own.
    JackPeer peer("vantor-take-peer");
    ASSERT_TRUE(peer.up());
    ChildProcess wire({"jack_connect", "vantor-take-seq:out", peer.in_name()}, {});
    ASSERT_TRUE(peer.wait_until_connected("vantor-take-seq:out", peer.in_name(), 5000));

    // A server that misses periods (a loaded host without real-time scheduling) may leave a
    // client out of one, and then that client alone loses the notes of the period: the card
    // and the test's client no longer heard the same notes. Such a take is taken again, and
    // the last is judged whatever happened during it.
    constexpr int ATTEMPTS = 4;
    std::vector<std::uint8_t> take;
    std::vector<PeerEvent> played;
    std::size_t before = 0;
    for (int attempt = 1; attempt <= ATTEMPTS; ++attempt) {
        before = peer.received().size();
        const int xrunsBefore = peer.xruns();
        take = record_a_take("vantor-take-seq:out");
        played = peer.received();
        if (peer.xruns() == xrunsBefore) break;
        std::cout << "take " << attempt << ": the server missed " << peer.xruns() - xrunsBefore
                  << " periods\n";
    }
    seq.stop();

    const auto recorded = parse_take(take);
    ASSERT_GE(recorded.size(), 16u) << "too little was recorded";
    // Each recorded message is one the test's client saw, in the same order (the first ones
    // may have come before the take started).
    std::size_t p = before;
    while (p < played.size() && played[p].bytes != recorded[0].message) ++p;
    ASSERT_LT(p + recorded.size(), played.size() + 1) << "the take does not match the notes";
    // Where each message falls in clocks after the first, exactly (from the wall-clock time
    // of the frame it was played at: a period the dummy driver wakes late for puts its frames
    // behind the wall clock for good), against the clocks the card's timing bytes add up to.
    double lowest = 1e9, highest = -1e9;
    for (std::size_t k = 0; k < recorded.size(); ++k) {
        ASSERT_EQ(recorded[k].message, played[p + k].bytes) << "item " << k;
        const double exact = static_cast<double>(peer.usecs_of(played[p + k].frame) -
                                                 peer.usecs_of(played[p].frame)) *
                             CLOCKS_PER_US;
        const double off = static_cast<double>(recorded[k].clock - recorded[0].clock) - exact;
        lowest = std::min(lowest, off);
        highest = std::max(highest, off);
    }
    // The card counts whole clocks: with the take's start somewhere inside a clock, every
    // item is within one clock of its exact place.
    EXPECT_LE(highest - lowest, 1.0) << "from " << lowest << " to " << highest << " clocks";
}
