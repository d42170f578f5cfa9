// What the timing benches share. The MIDI OUT stream they play: four tracks as a sequencer plays them (sixteenth
// notes, eighth-note triads, a pitch-bend sweep, drums) and MIDI clock, 10 s at tempo 240, laid
// on the wire byte after byte at wire speed with running status, as the card sends it. The same
// stream for every host MIDI system, so that their figures compare.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <sys/resource.h>

#include "api/pc.h"
#include "machine/host_clock.h"
#include "machine/machine.h"
#include "machine/midi_wire.h"
#include "pc/time.h"

namespace vantor::bench {

inline constexpr int TEMPO = 240;
inline constexpr int TIMEBASE = 120;  // ticks per quarter note, as the card after reset
inline constexpr int TICKS = 4800;    // 10 s at tempo 240

inline Nanos tick_time(long tick) {
    return static_cast<Nanos>(tick) * 60 * NS_PER_S / (TEMPO * TIMEBASE);  // exact, no drift
}

struct WireByte {
    std::uint8_t byte;
    Nanos start;
};

// Four tracks as a sequencer plays them, plus MIDI clock; the card sends them one byte after
// the other at wire speed, in running status where the status repeats.
inline std::vector<WireByte> four_track_stream() {
    struct Event {
        long tick;
        int order;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Event> events;
    for (long t = 0; t < TICKS; t += 5) events.push_back({t, 0, {0xF8}});  // 24 per quarter
    for (long t = 0; t < TICKS; t += 30) {                                 // track 1: sixteenths
        const auto note = static_cast<std::uint8_t>(60 + (t / 30) % 12);
        events.push_back({t, 1, {0x90, note, 100}});
        events.push_back({t + 15, 1, {0x90, note, 0}});
    }
    for (long t = 0; t < TICKS; t += 60) {  // track 2: eighth-note triads
        for (std::uint8_t n : {48, 52, 55}) events.push_back({t, 2, {0x91, n, 80}});
        for (std::uint8_t n : {48, 52, 55}) events.push_back({t + 50, 2, {0x81, n, 64}});
    }
    for (long t = 0; t < TICKS; t += 6) {  // track 3: a pitch bend sweep
        const int value = static_cast<int>(8192 + 4000 * std::sin(static_cast<double>(t) / 200));
        events.push_back({t,
                          3,
                          {0xE2, static_cast<std::uint8_t>(value & 0x7F),
                           static_cast<std::uint8_t>(value >> 7)}});
    }
    for (long t = 0; t < TICKS; t += 20) {  // track 4: drums
        events.push_back({t, 4, {0x99, static_cast<std::uint8_t>(36 + (t / 20) % 3 * 2), 110}});
        events.push_back({t + 10, 4, {0x89, 36, 0}});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<WireByte> wire;
    Nanos cursor = 0;
    std::uint8_t running = 0;
    for (const Event& e : events) {
        cursor = std::max(cursor, tick_time(e.tick));
        for (std::size_t i = 0; i < e.bytes.size(); ++i) {
            const std::uint8_t b = e.bytes[i];
            if (i == 0 && b < 0xF0) {
                if (b == running) continue;  // running status: the card leaves it out
                running = b;
            }
            wire.push_back({b, cursor});
            cursor += MIDI_BYTE_TIME;
        }
    }
    return wire;
}

// This process's CPU time so far, in seconds.
inline double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Plays `wire` through the emulated card at 0x330 in UART mode, each byte written at its time
// (from 300 ms on), then lets the output settle. Returns the CPU this process used while
// playing, in percent of a core.
inline double play_through_card(Machine& machine, const std::vector<WireByte>& wire) {
    constexpr std::uint16_t DATA = 0x330, STATUS = 0x331;
    outp(STATUS, 0x3F);  // UART mode
    while (inp(STATUS) & 0x80) machine.idle_until(machine.now() + 100 * NS_PER_US);
    (void)inp(DATA);  // the acknowledge
    const Nanos t0 = machine.now() + 300 * NS_PER_MS;
    const double cpuBefore = cpu_seconds();
    const Nanos wallBefore = monotonic_now();
    const auto waitUntil = [&machine](Nanos at) {  // an idle wait may end early on input
        while (machine.now() < at) machine.idle_until(at);
    };
    for (const WireByte& w : wire) {
        waitUntil(t0 + w.start);
        while (inp(STATUS) & 0x40) machine.idle_until(machine.now() + 50 * NS_PER_US);
        outp(DATA, w.byte);
    }
    waitUntil(machine.now() + 60 * NS_PER_MS);
    const double cpuPercent = 100.0 * (cpu_seconds() - cpuBefore) /
                              (static_cast<double>(monotonic_now() - wallBefore) / NS_PER_S);
    waitUntil(machine.now() + 200 * NS_PER_MS);
    return cpuPercent;
}

struct Stats {
    double mean = 0, p99 = 0, max = 0;
};
inline Stats stats_of(std::vector<double> values) {
    Stats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    s.p99 = values[std::min(values.size() - 1, static_cast<std::size_t>(0.99 * values.size()))];
    s.max = values.back();
    return s;
}

}  // namespace vantor::bench
