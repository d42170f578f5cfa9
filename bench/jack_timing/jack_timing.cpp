// How exactly the card's MIDI OUT reaches JACK in real time. For 64 and 256 frames a period,
// a private jackd (dummy driver, real-time scheduling where the host allows it) runs; a dense
// four-track stream at tempo 240 is played (1) straight into our JACK output, byte by byte at
// its wire time as the paced machine hands bytes over, and (2) through the emulated card in
// UART mode, written to its data port at the bytes' times on a real-time machine. Then
// jack_midi_dump's frame times are compared with the intended times (when each message's
// first byte left the card). A second copy of this program records JACK's cycle times (frame
// to time) and the absolute frame of every event, so the dump's frames can be put on the
// clock. Prints figures; never fails. VANTOR_BENCH_DEBUG=1 lists odd events.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/pc.h"
#include "common/timing_stream.h"
#include "machine/machine.h"
#include "midi/host_edge.h"
#include "midi/host_midi.h"
#include "midi/host_port.h"
#include "midi/midi_framer.h"
#include "midi/testing/jack_rig.h"
#include "mpu401/mpu401.h"

using namespace vantor;
using namespace vantor::bench;
using namespace vantor::testing;

namespace {

constexpr const char* DUMP_CLIENT = "vantor-timing-dump";
constexpr const char* CLOCK_CLIENT = "vantor-timing-clock";

// ---- the clock recorder (a child process) ----

struct CycleStamp {
    jack_nframes_t frame;
    jack_nframes_t frames;
    jack_time_t us;
    jack_time_t nextUs;
};
struct EventStamp {
    jack_nframes_t frame;
    std::uint8_t first;
};

constexpr std::size_t MAX_CYCLES = 1 << 16;
constexpr std::size_t MAX_EVENTS = 1 << 16;
std::vector<CycleStamp> gCycles(MAX_CYCLES);
std::vector<EventStamp> gEvents(MAX_EVENTS);
std::atomic<std::size_t> gCycleCount{0}, gEventCount{0};
jack_client_t* gRecorder = nullptr;
jack_port_t* gRecorderIn = nullptr;
volatile sig_atomic_t gStop = 0;

int record_cycle(jack_nframes_t frames, void*) {
    jack_nframes_t frame = 0;
    jack_time_t us = 0, nextUs = 0;
    float periodUs = 0;
    jack_get_cycle_times(gRecorder, &frame, &us, &nextUs, &periodUs);
    const std::size_t c = gCycleCount.load(std::memory_order_relaxed);
    if (c < MAX_CYCLES) {
        gCycles[c] = {frame, frames, us, nextUs};
        gCycleCount.store(c + 1, std::memory_order_release);
    }
    void* buffer = jack_port_get_buffer(gRecorderIn, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        const std::size_t e = gEventCount.load(std::memory_order_relaxed);
        if (e < MAX_EVENTS) {
            gEvents[e] = {frame + event.time, event.size ? event.buffer[0] : std::uint8_t{0}};
            gEventCount.store(e + 1, std::memory_order_release);
        }
    }
    return 0;
}

int run_recorder(const char* file) {
    signal(SIGTERM, [](int) { gStop = 1; });
    jack_status_t status{};
    gRecorder = jack_client_open(CLOCK_CLIENT, JackNoStartServer, &status);
    if (!gRecorder) return 1;
    gRecorderIn = jack_port_register(gRecorder, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(gRecorder, &record_cycle, nullptr);
    if (!gRecorderIn || jack_activate(gRecorder) != 0) return 1;
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    jack_deactivate(gRecorder);
    std::ofstream out(file);
    const std::size_t cycles = gCycleCount.load(), events = gEventCount.load();
    for (std::size_t i = 0; i < cycles; ++i)
        out << "c " << gCycles[i].frame << ' ' << gCycles[i].frames << ' ' << gCycles[i].us << ' '
            << gCycles[i].nextUs << '\n';
    for (std::size_t i = 0; i < events; ++i)
        out << "e " << gEvents[i].frame << ' ' << int(gEvents[i].first) << '\n';
    jack_client_close(gRecorder);
    return 0;
}

// ---- the stream ----

struct Intended {
    std::vector<std::uint8_t> bytes;
    Nanos start;
};

std::vector<Intended> framed(const std::vector<WireByte>& wire) {
    std::vector<Intended> messages;
    MidiFramer framer([&](const std::uint8_t* b, std::size_t n, Nanos start) {
        messages.push_back({std::vector<std::uint8_t>(b, b + n), start});
    });
    for (const WireByte& w : wire) framer.feed(w.byte, w.start);
    return messages;
}

// ---- analysis ----

Nanos measure_jack_offset() {
    Nanos best = NEVER, offset = 0;
    for (int i = 0; i < 9; ++i) {
        const Nanos before = monotonic_now();
        const Nanos jackNs = static_cast<Nanos>(jack_get_time()) * NS_PER_US;
        const Nanos after = monotonic_now();
        if (after - before < best) best = after - before, offset = (before + after) / 2 - jackNs;
    }
    return offset;
}

void sleep_until(Nanos monotonic) {
    timespec ts{static_cast<time_t>(monotonic / NS_PER_S), static_cast<long>(monotonic % NS_PER_S)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

// Our MIDI OUT also goes to the clock recorder, which gives each event its absolute frame.
bool connect_recorder(const std::string& ourPort) {
    jack_status_t status{};
    jack_client_t* wiring = jack_client_open("vantor-timing-wiring", JackNoStartServer, &status);
    if (!wiring) return false;
    const int rc =
        jack_connect(wiring, ourPort.c_str(), (std::string(CLOCK_CLIENT) + ":in").c_str());
    jack_client_close(wiring);
    return rc == 0 || rc == EEXIST;
}

// What a run played: every message with the host time its first byte left the card.
struct Played {
    std::vector<Intended> messages;  // start = CLOCK_MONOTONIC
    double cpuPercent = 0;
    bool ok = false;
};

// The stream handed straight to our JACK output, byte by byte at its wire time, as the paced
// machine hands bytes over.
Played play_direct(const std::vector<WireByte>& wire, Nanos& latency) {
    Played played;
    std::string error;
    auto backend = open_jack_backend(error);
    HostOutPort* port =
        backend ? backend->open_output(OWN_OUT_NAME, std::string(DUMP_CLIENT) + ":input", error)
                : nullptr;
    if (!port || !backend->start(error) || !connect_recorder(backend->full_name(OWN_OUT_NAME))) {
        std::printf("  %s\n", error.empty() ? "cannot connect the clock recorder" : error.c_str());
        return played;
    }
    latency = backend->output_latency();
    const Nanos t0 = monotonic_now() + 300 * NS_PER_MS;  // machine time 0 on the host clock
    HostOutSink sink(*port, t0, latency);
    const double cpuBefore = cpu_seconds();
    const Nanos wallBefore = monotonic_now();
    for (const WireByte& w : wire) {
        sleep_until(t0 + w.start);
        sink.midi_byte(w.byte, w.start);
    }
    sleep_until(t0 + wire.back().start + latency + 50 * NS_PER_MS);
    played.cpuPercent = 100.0 * (cpu_seconds() - cpuBefore) /
                        (static_cast<double>(monotonic_now() - wallBefore) / NS_PER_S);
    sleep_until(monotonic_now() + 200 * NS_PER_MS);
    backend->stop();
    for (Intended m : framed(wire)) {
        m.start += t0;
        played.messages.push_back(std::move(m));
    }
    played.ok = true;
    return played;
}

// What the card put on its MIDI OUT wire, with the times: the intended times in card mode.
struct WireTap final : MidiByteSink {
    std::vector<WireByte> bytes;
    void midi_byte(std::uint8_t byte, Nanos start) override { bytes.push_back({byte, start}); }
};

// The same stream through the emulated card on a real-time machine: a program puts the card
// in UART mode and writes each byte to the data port at its time, as a sequencer would.
Played play_through_card(const std::vector<WireByte>& wire) {
    Played played;
    setenv("VANTOR_MIDI", "jack", 1);
    setenv("VANTOR_MIDI_OUT", (std::string(DUMP_CLIENT) + ":input").c_str(), 1);
    setenv("VANTOR_METRONOME", "none", 1);
    MachineConfig config;
    config.cards.front().irq = 0;
    Machine machine(config, ClockKind::real);
    auto owned = std::make_unique<Mpu401>(machine.scheduler(), machine.bus_irq_line(0),
                                          config.cards.front());
    Mpu401& card = *owned;
    card.install(machine.bus());
    machine.own(std::move(owned));
    WireTap tap;
    card.add_midi_out(&tap);
    const MidiJackEnds jacks{&card, [&card](MidiByteSink* s) { card.add_midi_out(s); },
                             [&card](MetronomeSink* s) { card.add_metronome(s); }};
    std::string error;
    const bool attached = attach_host_midi(machine, jacks, error);
    unsetenv("VANTOR_MIDI");
    unsetenv("VANTOR_MIDI_OUT");
    unsetenv("VANTOR_METRONOME");
    if (!attached || !connect_recorder("VANTOR:" + std::string(OWN_OUT_NAME))) {
        std::printf("  %s\n", error.empty() ? "cannot connect the clock recorder" : error.c_str());
        return played;
    }
    played.cpuPercent = play_through_card(machine, wire);
    const Nanos machineToHost = -machine.host_to_machine(0);
    machine.shutdown();
    if (std::getenv("VANTOR_BENCH_DEBUG")) {
        std::printf("  tap %zu bytes, wire %zu\n", tap.bytes.size(), wire.size());
        for (std::size_t i = 0; i < std::min(tap.bytes.size(), wire.size()); ++i)
            if (tap.bytes[i].byte != wire[i].byte) {
                std::printf("  first difference at %zu: %02X vs %02X\n", i, tap.bytes[i].byte,
                            wire[i].byte);
                break;
            }
    }
    for (Intended m : framed(tap.bytes)) {
        m.start += machineToHost;
        played.messages.push_back(std::move(m));
    }
    played.ok = true;
    return played;
}

void run_one(const char* self, int periodFrames, bool throughCard) {
    std::printf("\n%d frames a period (%.2f ms at 48 kHz), %s:\n", periodFrames,
                periodFrames / 48.0,
                throughCard ? "through the card in UART mode" : "straight to the JACK output");
    JackServer server(periodFrames, /*realtime=*/true);
    if (!server.up()) {
        std::printf("  no JACK server: %s\n", server.why().c_str());
        return;
    }
    const auto dir = std::filesystem::temp_directory_path();
    const auto dumpFile = dir / ("vantor-timing-dump-" + std::to_string(getpid()) + ".txt");
    const auto clockFile = dir / ("vantor-timing-clock-" + std::to_string(getpid()) + ".txt");
    ChildProcess dump({"stdbuf", "-oL", "jack_midi_dump", "-a", DUMP_CLIENT}, dumpFile);
    ChildProcess recorder({self, "--record-clock", clockFile.string()}, {});
    if (!wait_for_jack_port(std::string(DUMP_CLIENT) + ":input") ||
        !wait_for_jack_port(std::string(CLOCK_CLIENT) + ":in")) {
        std::printf("  jack_midi_dump or the clock recorder did not come up\n");
        return;
    }
    Nanos latency = 0;
    const auto wire = four_track_stream();
    // Taken while our JACK client is open: jack_get_time() needs the library's clock set up.
    Nanos jackToMonotonic = 0;
    const Played played = throughCard ? play_through_card(wire) : play_direct(wire, latency);
    {
        jack_status_t status{};
        if (jack_client_t* c = jack_client_open("vantor-timing-time", JackNoStartServer, &status)) {
            jackToMonotonic = measure_jack_offset();
            jack_client_close(c);
        }
    }
    dump.stop();
    recorder.stop();
    if (!played.ok) return;
    const auto& intended = played.messages;

    // The recorder's cycles put frames on JACK's clock.
    std::vector<CycleStamp> cycles;
    std::vector<EventStamp> recorded;
    {
        std::istringstream in(read_file(clockFile));
        std::string kind;
        while (in >> kind) {
            if (kind == "c") {
                CycleStamp c{};
                in >> c.frame >> c.frames >> c.us >> c.nextUs;
                cycles.push_back(c);
            } else {
                EventStamp e{};
                int first = 0;
                in >> e.frame >> first;
                e.first = static_cast<std::uint8_t>(first);
                recorded.push_back(e);
            }
        }
    }
    const auto dumped = parse_midi_dump(read_file(dumpFile));
    std::filesystem::remove(dumpFile);
    std::filesystem::remove(clockFile);

    const auto frameToMonotonic = [&](std::int64_t frame) -> std::optional<Nanos> {
        auto it = std::upper_bound(cycles.begin(), cycles.end(), frame,
                                   [](std::int64_t f, const CycleStamp& c) {
                                       return f < static_cast<std::int64_t>(c.frame);
                                   });
        if (it == cycles.begin()) return std::nullopt;
        --it;
        const std::int64_t into = frame - it->frame;
        if (into >= it->frames || it->nextUs <= it->us) return std::nullopt;  // missed, or no times
        // A cycle whose times do not fit its neighbours' (JACK restarts its clock filter after
        // an overrun) cannot time its events; they are counted apart.
        const double periodUs = it->frames * 1e6 / 48000.0;
        const auto steady = [&](const CycleStamp& c) {
            return std::abs(static_cast<double>(c.nextUs - c.us) - periodUs) < 0.25 * periodUs;
        };
        if (!steady(*it)) return std::nullopt;
        if (it != cycles.begin()) {
            const CycleStamp& before = *(it - 1);
            if (before.frame + before.frames == it->frame &&
                std::abs(static_cast<double>(it->us) - static_cast<double>(before.nextUs)) >
                    0.25 * periodUs)
                return std::nullopt;
        }
        const double us =
            static_cast<double>(it->us) +
            static_cast<double>(into) * static_cast<double>(it->nextUs - it->us) / it->frames;
        return static_cast<Nanos>(us * 1000.0) + jackToMonotonic;
    };

    // Line the dump's events up with the intended messages (a dump that missed a cycle lost
    // that cycle's events), and the recorder's with both.
    std::vector<long> dumpToIntended(dumped.size(), -1), recordedToIntended(recorded.size(), -1);
    std::size_t same = 0;
    {
        std::size_t next = 0;
        for (std::size_t i = 0; i < dumped.size(); ++i) {
            for (std::size_t k = next; k < intended.size() && k < next + 64; ++k) {
                if (dumped[i].bytes == intended[k].bytes) {
                    dumpToIntended[i] = static_cast<long>(k);
                    next = k + 1;
                    ++same;
                    break;
                }
            }
        }
        next = 0;
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            for (std::size_t k = next; k < intended.size() && k < next + 64; ++k) {
                if (recorded[i].first == intended[k].bytes[0]) {
                    recordedToIntended[i] = static_cast<long>(k);
                    next = k + 1;
                    break;
                }
            }
        }
    }
    std::vector<std::int64_t> absoluteFrame(intended.size(), -1);
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (recordedToIntended[i] >= 0)
            absoluteFrame[static_cast<std::size_t>(recordedToIntended[i])] = recorded[i].frame;
    // The dump counts frames from its own first cycle: the most common difference to the
    // absolute frame puts it on JACK's clock; a dump that missed cycles drifts from it.
    std::vector<std::int64_t> shifts;
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const long k = dumpToIntended[i];
        if (k >= 0 && absoluteFrame[static_cast<std::size_t>(k)] >= 0)
            shifts.push_back(absoluteFrame[static_cast<std::size_t>(k)] - dumped[i].frame);
    }
    std::int64_t shift = 0;
    std::size_t disagree = 0;  // events whose dump frame is not the recorder's frame
    if (!shifts.empty()) {
        auto sorted = shifts;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                         sorted.end());
        shift = sorted[sorted.size() / 2];
        for (auto d : shifts) disagree += d != shift;
    }

    std::vector<double> errorMs, beyondMs;
    std::size_t lostDumpCycles = 0, untimed = 0;
    std::int64_t following = shift;
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const long k = dumpToIntended[i];
        if (k < 0) continue;
        // When the dump misses a cycle its count of frames falls behind by whole periods;
        // follow that, but keep its offset inside the period, which is what it measures.
        if (const std::int64_t abs = absoluteFrame[static_cast<std::size_t>(k)]; abs >= 0) {
            const std::int64_t d = abs - dumped[i].frame;
            if (d != following && (d - following) % periodFrames == 0) {
                following = d;
                ++lostDumpCycles;
            }
        }
        const auto at = frameToMonotonic(dumped[i].frame + following);
        if (!at) {
            ++untimed;
            continue;
        }
        const double e =
            static_cast<double>(*at - intended[static_cast<std::size_t>(k)].start) / NS_PER_MS;
        errorMs.push_back(e);
        if (std::getenv("VANTOR_BENCH_DEBUG") && std::abs(e) > 20)
            std::printf(
                "  odd: dump %zu (frame %lld) = message %ld, error %.3f ms, abs frame %lld\n", i,
                static_cast<long long>(dumped[i].frame), k, e,
                static_cast<long long>(absoluteFrame[static_cast<std::size_t>(k)]));
    }
    // The constant delay: the median error (in direct mode also what the output adds).
    std::vector<double> sortedErrors = errorMs;
    std::sort(sortedErrors.begin(), sortedErrors.end());
    const double delayMs = sortedErrors.empty() ? 0 : sortedErrors[sortedErrors.size() / 2];
    for (double e : errorMs) beyondMs.push_back(std::abs(e - delayMs));
    const Stats timing = stats_of(errorMs), beyond = stats_of(beyondMs);
    std::printf("  server: %s scheduling asked for\n", server.realtime() ? "real-time" : "normal");
    std::printf("  messages: %zu sent, %zu seen by jack_midi_dump, %zu of them whole and in order,"
                " %zu timed\n",
                intended.size(), dumped.size(), same, errorMs.size());
    if (latency) {
        std::printf("  output latency (one period + wake-up margin): %.3f ms\n",
                    static_cast<double>(latency) / NS_PER_MS);
    }
    std::printf("  constant delay (median error): %.3f ms\n", delayMs);
    std::printf("  timing error against intended time: mean %.3f ms, p99 %.3f ms, max %.3f ms\n",
                timing.mean, timing.p99, timing.max);
    std::printf(
        "  beyond the constant delay (|error - median|): mean %.3f ms, p99 %.3f ms, max %.3f ms"
        " (goal: p99 <= 0.100)\n",
        beyond.mean, beyond.p99, beyond.max);
    std::printf("  CPU of this process while playing: %.2f%% of a core (goal: < 5%%)\n",
                played.cpuPercent);
    if (lostDumpCycles)
        std::printf(
            "  note: jack_midi_dump missed %zu cycles (its frame count fell behind by whole "
            "periods; followed)\n",
            lostDumpCycles);
    if (disagree > lostDumpCycles)
        std::printf("  note: %zu dump frame times differ from the recorder's absolute frames\n",
                    disagree);
    if (untimed)
        std::printf(
            "  note: %zu events fell in cycles with no steady clock (overruns), not timed\n",
            untimed);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--record-clock") == 0) return run_recorder(argv[2]);
    std::printf("MIDI OUT over JACK in real time: a four-track stream at tempo %d, %d ticks a "
                "quarter, %d s\n",
                TEMPO, TIMEBASE, TICKS * 60 / (TEMPO * TIMEBASE));
    const auto wire = four_track_stream();
    std::printf("%zu wire bytes, %zu messages\n", wire.size(), framed(wire).size());
    for (bool throughCard : {false, true})
        for (int frames : {64, 256}) run_one(argv[0], frames, throughCard);
    return 0;
}
