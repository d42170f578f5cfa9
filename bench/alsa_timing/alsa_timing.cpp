// How exactly the card's MIDI OUT reaches the ALSA sequencer in real time, as another client
// sees it. The kernel's sequencer is needed: on a machine without /dev/snd/seq, run it in the
// test machine (integration/alsa_guest/run_in_guest build/bin/alsa_timing_bench). A dense
// four-track stream at tempo 240 (the one bench/jack_timing plays) is played (1) straight into
// our ALSA output, byte by byte at its wire time as the paced machine hands bytes over, and
// (2) through the emulated card in UART mode, written to its data port at the bytes' times on a
// real-time machine. A receiving client of our own has the kernel stamp every event with its
// queue's real time as it arrives; those stamps, put on the monotonic clock, are compared with
// the intended times (when each message's first byte left the card). Prints figures; never
// fails.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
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
#include "mpu401/mpu401.h"

using namespace vantor;
using namespace vantor::bench;

namespace {

constexpr const char* RECEIVER = "vantor-timing-receiver";

struct Message {
    std::vector<std::uint8_t> bytes;
    Nanos at;  // intended: when its first byte left the card; received: the kernel's stamp
};

std::vector<Message> framed(const std::vector<WireByte>& wire) {
    std::vector<Message> messages;
    MidiFramer framer([&](const std::uint8_t* b, std::size_t n, Nanos start) {
        messages.push_back({std::vector<std::uint8_t>(b, b + n), start});
    });
    for (const WireByte& w : wire) framer.feed(w.byte, w.start);
    return messages;
}

// Another client of the sequencer: one port others write to, every event stamped by the
// kernel with the real time of a queue of its own as it arrives.
class Receiver {
public:
    bool open(std::string& why) {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            why = "cannot open /dev/snd/seq";
            return false;
        }
        snd_seq_set_client_name(seq_, RECEIVER);
        queue_ = snd_seq_alloc_queue(seq_);
        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca(&info);
        snd_seq_port_info_set_name(info, "in");
        snd_seq_port_info_set_capability(info,
                                         SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        snd_seq_port_info_set_type(info,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        snd_seq_port_info_set_timestamping(info, 1);
        snd_seq_port_info_set_timestamp_real(info, 1);
        snd_seq_port_info_set_timestamp_queue(info, queue_);
        if (queue_ < 0 || snd_seq_create_port(seq_, info) < 0) {
            why = "cannot make the receiver's port";
            return false;
        }
        port_ = snd_seq_port_info_get_port(info);
        snd_seq_start_queue(seq_, queue_, nullptr);
        snd_seq_drain_output(seq_);
        // Queue time 0 on the monotonic clock, from the tightest of a few readings.
        snd_seq_queue_status_t* status = nullptr;
        snd_seq_queue_status_alloca(&status);
        Nanos best = NS_PER_S;
        for (int i = 0; i < 9; ++i) {
            const Nanos before = monotonic_now();
            snd_seq_get_queue_status(seq_, queue_, status);
            const Nanos after = monotonic_now();
            const snd_seq_real_time_t* t = snd_seq_queue_status_get_real_time(status);
            if (after - before < best) {
                best = after - before;
                zero_ =
                    (before + after) / 2 - (static_cast<Nanos>(t->tv_sec) * NS_PER_S + t->tv_nsec);
            }
        }
        snd_midi_event_new(MidiFramer::SYSEX_MAX, &decoder_);
        snd_midi_event_no_status(decoder_, 1);
        reader_ = std::thread([this] { read_loop(); });
        return true;
    }
    ~Receiver() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (decoder_) snd_midi_event_free(decoder_);
        if (seq_) snd_seq_close(seq_);
    }
    [[nodiscard]] std::string address() const {
        return std::to_string(snd_seq_client_id(seq_)) + ":" + std::to_string(port_);
    }
    std::vector<Message> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void read_loop() {
        std::vector<pollfd> fds(
            static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq_, POLLIN)));
        snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        std::uint8_t bytes[MidiFramer::SYSEX_MAX];
        while (!stop_) {
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            snd_seq_event_t* event = nullptr;
            while (snd_seq_event_input(seq_, &event) >= 0 && event) {
                const long n = snd_midi_event_decode(decoder_, bytes, sizeof bytes, event);
                const Nanos at = zero_ + static_cast<Nanos>(event->time.time.tv_sec) * NS_PER_S +
                                 event->time.time.tv_nsec;
                if (n > 0) {
                    std::lock_guard lock(mutex_);
                    received_.push_back({std::vector<std::uint8_t>(bytes, bytes + n), at});
                }
                if (snd_seq_event_input_pending(seq_, 0) <= 0) break;
            }
        }
    }

    snd_seq_t* seq_ = nullptr;
    int queue_ = -1, port_ = -1;
    Nanos zero_ = 0;
    snd_midi_event_t* decoder_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Message> received_;
    std::thread reader_;
};

void sleep_until(Nanos monotonic) {
    timespec ts{static_cast<time_t>(monotonic / NS_PER_S), static_cast<long>(monotonic % NS_PER_S)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

// Our output port as the sink uses it, noting when each message was handed over and for when.
struct HandOverLog final : HostOutPort {
    HostOutPort* port = nullptr;
    std::vector<Nanos> asked;  // the later of its due time and the time it was handed over
    void send(const std::uint8_t* bytes, std::size_t size, Nanos due) override {
        asked.push_back(std::max(due, monotonic_now()));
        port->send(bytes, size, due);
    }
    [[nodiscard]] std::size_t dropped() const override { return port->dropped(); }
};

struct Played {
    std::vector<Message> intended;  // at = CLOCK_MONOTONIC
    std::vector<Nanos> asked;       // straight to the output: what the queue was asked for
    Nanos latency = 0;
    double cpuPercent = 0;
    bool ok = false;
};

// The stream handed straight to our ALSA output, byte by byte at its wire time.
Played play_direct(const std::vector<WireByte>& wire, const std::string& to) {
    Played played;
    std::string error;
    auto backend = open_alsa_backend(error);
    HostOutPort* port = backend ? backend->open_output(OWN_CARD_NAME, to, error) : nullptr;
    if (!port || !backend->start(error)) {
        std::printf("  %s\n", error.c_str());
        return played;
    }
    played.latency = backend->output_latency();
    const Nanos t0 = monotonic_now() + 300 * NS_PER_MS;  // machine time 0 on the host clock
    HandOverLog log;
    log.port = port;
    HostOutSink sink(log, t0, played.latency);
    const double cpuBefore = cpu_seconds();
    const Nanos wallBefore = monotonic_now();
    for (const WireByte& w : wire) {
        sleep_until(t0 + w.start);
        sink.midi_byte(w.byte, w.start);
    }
    sleep_until(t0 + wire.back().start + played.latency + 50 * NS_PER_MS);
    played.cpuPercent = 100.0 * (cpu_seconds() - cpuBefore) /
                        (static_cast<double>(monotonic_now() - wallBefore) / NS_PER_S);
    sleep_until(monotonic_now() + 200 * NS_PER_MS);
    backend->stop();
    played.asked = log.asked;
    for (Message m : framed(wire)) {
        m.at += t0;
        played.intended.push_back(std::move(m));
    }
    played.ok = true;
    return played;
}

struct WireTap final : MidiByteSink {
    std::vector<WireByte> bytes;
    void midi_byte(std::uint8_t byte, Nanos start) override { bytes.push_back({byte, start}); }
};

// The same stream through the emulated card on a real-time machine: a program puts the card
// in UART mode and writes each byte to the data port at its time, as a sequencer would.
Played play_through_card(const std::vector<WireByte>& wire, const std::string& to) {
    Played played;
    setenv("VANTOR_MIDI", "alsa", 1);
    setenv("VANTOR_MIDI_OUT", to.c_str(), 1);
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
    if (!attached) {
        std::printf("  %s\n", error.c_str());
        return played;
    }
    played.latency = 1 * NS_PER_MS;
    played.cpuPercent = play_through_card(machine, wire);
    const Nanos machineToHost = -machine.host_to_machine(0);
    machine.shutdown();
    for (Message m : framed(tap.bytes)) {
        m.at += machineToHost;
        played.intended.push_back(std::move(m));
    }
    played.ok = true;
    return played;
}

void run_one(bool throughCard) {
    std::printf("\n%s:\n",
                throughCard ? "through the card in UART mode" : "straight to the ALSA output");
    Receiver receiver;
    std::string why;
    if (!receiver.open(why)) {
        std::printf("  no ALSA sequencer: %s\n", why.c_str());
        return;
    }
    const auto wire = four_track_stream();
    const Played played = throughCard ? play_through_card(wire, receiver.address())
                                      : play_direct(wire, receiver.address());
    if (!played.ok) return;
    const auto received = receiver.received();

    // Line the received events up with the intended messages, in order.
    std::vector<double> errorMs, queueMs;
    std::size_t same = 0, next = 0;
    for (const Message& r : received) {
        for (std::size_t k = next; k < played.intended.size() && k < next + 64; ++k) {
            if (r.bytes == played.intended[k].bytes) {
                errorMs.push_back(static_cast<double>(r.at - played.intended[k].at) / NS_PER_MS);
                if (k < played.asked.size())
                    queueMs.push_back(std::abs(static_cast<double>(r.at - played.asked[k])) /
                                      NS_PER_MS);
                next = k + 1;
                ++same;
                break;
            }
        }
    }
    std::vector<double> sorted = errorMs, beyondMs;
    std::sort(sorted.begin(), sorted.end());
    const double delayMs = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    for (double e : errorMs) beyondMs.push_back(std::abs(e - delayMs));
    std::vector<double> lateMs;  // against the time asked for: intended plus the latency
    for (double e : errorMs)
        lateMs.push_back(std::abs(e - static_cast<double>(played.latency) / NS_PER_MS));
    const Stats timing = stats_of(errorMs), beyond = stats_of(beyondMs), late = stats_of(lateMs);
    std::printf("  messages: %zu sent, %zu received, %zu of them whole and in order\n",
                played.intended.size(), received.size(), same);
    std::printf("  output latency (the queue's margin): %.3f ms\n",
                static_cast<double>(played.latency) / NS_PER_MS);
    std::printf("  constant delay (median error): %.3f ms\n", delayMs);
    std::printf("  timing error against intended time: mean %.3f ms, p99 %.3f ms, max %.3f ms\n",
                timing.mean, timing.p99, timing.max);
    std::printf("  against intended time + latency (|error - latency|): mean %.3f ms, p99 %.3f ms,"
                " max %.3f ms\n",
                late.mean, late.p99, late.max);
    std::printf(
        "  beyond the constant delay (|error - median|): mean %.3f ms, p99 %.3f ms, max %.3f ms\n",
        beyond.mean, beyond.p99, beyond.max);
    if (!queueMs.empty()) {
        const Stats queue = stats_of(queueMs);
        std::printf("  the queue alone (against the later of the time asked for and the hand-over):"
                    " mean %.3f ms, p99 %.3f ms, max %.3f ms\n",
                    queue.mean, queue.p99, queue.max);
    }
    std::printf("  CPU of this process while playing: %.2f%% of a core\n", played.cpuPercent);
}

}  // namespace

int main() {
    if (!std::filesystem::exists("/dev/snd/seq")) {
        std::printf("no ALSA sequencer here (/dev/snd/seq): run this in the test machine,\n"
                    "  integration/alsa_guest/run_in_guest build/bin/alsa_timing_bench\n");
        return 0;
    }
    const auto wire = four_track_stream();
    std::printf("MIDI OUT over the ALSA sequencer in real time: a four-track stream at tempo %d, "
                "%d ticks a quarter, %d s; %zu wire bytes, %zu messages\n",
                TEMPO, TIMEBASE, TICKS * 60 / (TEMPO * TIMEBASE), wire.size(), framed(wire).size());
    for (bool throughCard : {false, true}) run_one(throughCard);
    // Our queue asks for the high-resolution timer; the kernel loads it on that request.
    std::printf("\nsequencer timers (/proc/asound/timers):\n");
    if (FILE* f = std::fopen("/proc/asound/timers", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) std::printf("  %s", line);
        std::fclose(f);
    }
    return 0;
}
