// The monitor's throughput: the highest MIDI IN rate, in bytes per second of machine time, at
// which midimon's own loop (mpudrv's handler and ring, the echo, the decoder, the printing)
// takes every byte without one being lost from the 1024-byte ring, while its output goes to a
// pipe. MIDI's wire carries 3125 bytes a second; the card here delivers faster than any wire
// (and takes the echo at once), so the figure is the program's limit, not the cable's.
//
// Prints one row per kind of traffic. Machine time is virtual: every port access, BIOS call and
// printed character costs what it cost on the PC, so the figures are those of the emulated PC
// and the same on every host; the host's own speed is shown beside them.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "api/console.h"
#include "decoder.h"
#include "machine/machine.h"
#include "machine/scheduler.h"
#include "monitor.h"
#include "mpu401/mpu401.h"
#include "mpudrv/mpudrv.h"

namespace {

using vantor::Nanos;

constexpr double WIRE_BYTES_PER_SECOND = 3125.0;  // 31250 baud, 10 bits a byte
// Long against the ring (1023 bytes): a rate only 4% above what the loop sustains already
// overflows it within one stream.
constexpr int STREAM_BYTES = 30000;

// A card whose MIDI IN runs at any rate: byte k of the stream arrives k / rate seconds after
// the start. The host queue, the interrupt line and the acknowledgements follow the register
// interface; written bytes (the echo) are taken at once and counted.
class StreamCard final : public vantor::PortDevice {
public:
    StreamCard(vantor::Machine& machine, std::uint16_t base, int busLine)
        : line_(machine.bus_irq_line(busLine)), claim_(machine.bus().claim(base, 2, *this)),
          timer_(machine.scheduler(), [this](Nanos due) { arrive(due); }) {}

    void start(const std::vector<std::uint8_t>& pattern, int count, double bytesPerSecond,
               Nanos now) {
        pattern_ = pattern;
        count_ = count;
        sent_ = 0;
        start_ = now;
        rate_ = bytesPerSecond;
        timer_.arm(now);
    }
    [[nodiscard]] bool finished() const { return sent_ == count_; }
    [[nodiscard]] int sent() const { return sent_; }
    [[nodiscard]] Nanos last_arrival() const { return lastArrival_; }
    int echoed = 0;

    std::uint8_t port_read(std::uint16_t offset) override {
        if (offset == 1) return toHost_.empty() ? 0xBF : 0x3F;
        if (toHost_.empty()) return 0xFF;
        const std::uint8_t byte = toHost_.front();
        toHost_.pop_front();
        line_.lower();
        if (!toHost_.empty()) line_.raise();
        return byte;
    }
    void port_write(std::uint16_t offset, std::uint8_t value) override {
        if (offset == 0) {
            ++echoed;
            return;
        }
        queue(0xFE);
        if (value >= 0xA0 && value <= 0xAF) queue(0x15);
    }

private:
    void queue(std::uint8_t byte) {
        toHost_.push_back(byte);
        if (toHost_.size() == 1) line_.raise();
    }
    void arrive(Nanos due) {
        queue(pattern_[static_cast<std::size_t>(sent_) % pattern_.size()]);
        ++sent_;
        lastArrival_ = due;
        if (sent_ < count_) {
            // Exact times from the start, so a rate never drifts by rounding.
            timer_.arm(start_ + static_cast<Nanos>(static_cast<double>(sent_) * 1e9 / rate_));
        }
    }

    vantor::IrqLine line_;
    vantor::PortClaim claim_;
    vantor::Timer timer_;
    std::deque<std::uint8_t> toHost_;
    std::vector<std::uint8_t> pattern_;
    int count_ = 0;
    int sent_ = 0;
    Nanos start_ = 0;
    Nanos lastArrival_ = 0;
    double rate_ = 1;
};

StreamCard* gCard = nullptr;
void echo_byte(std::uint16_t byte) { (void)mpu_put(static_cast<std::uint8_t>(byte)); }

struct RunResult {
    int sent = 0;
    int taken = 0;
    int echoed = 0;
    double machineSeconds = 0;
    double hostSeconds = 0;
};

// One stream at one rate on a fresh machine, through the monitor's own start and loop.
RunResult run_stream(const std::vector<std::uint8_t>& pattern, double rate) {
    vantor::MachineConfig config;
    config.cards.clear();
    vantor::Machine machine(config, vantor::ClockKind::virtual_);
    StreamCard card(machine, 0x330, 2);
    gCard = &card;
    RunResult result;
    if (mpu_init(0x330) != 2) {
        std::fprintf(stderr, "midimon_rate: the card was not found on its line\n");
        return result;
    }
    mpu_set_callback(echo_byte);
    (void)mpu_cmd(0x3F);

    MidiDecoder decoder;
    const auto hostStart = std::chrono::steady_clock::now();
    const Nanos start = machine.now();
    card.start(pattern, STREAM_BYTES, rate, start);
    for (;;) {
        (void)con_kbhit();  // the loop's key poll, as in the program
        if (monitor_step(decoder) >= 0) {
            ++result.taken;
        } else if (card.finished()) {
            break;
        }
    }
    result.sent = card.sent();
    result.echoed = card.echoed;
    result.machineSeconds = static_cast<double>(machine.now() - start) / 1e9;
    result.hostSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart).count();
    mpu_exit();
    gCard = nullptr;
    return result;
}

// The same at the wire's own rate through the emulated card, whose MIDI OUT is a real
// 31250-baud line too: the echo must keep up with the input byte for byte.
struct EchoCounter final : vantor::MidiByteSink {
    void midi_byte(std::uint8_t, Nanos) override { ++count; }
    int count = 0;
};

RunResult run_on_card(const std::vector<std::uint8_t>& pattern, int count) {
    vantor::MachineConfig config;
    config.cards.clear();
    vantor::Machine machine(config, vantor::ClockKind::virtual_);
    vantor::CardConfig cardConfig;
    vantor::Mpu401 card(machine.scheduler(), machine.bus_irq_line(cardConfig.irq), cardConfig);
    card.install(machine.bus());
    EchoCounter echo;
    card.add_midi_out(&echo);
    RunResult result;
    if (mpu_init(cardConfig.port) != cardConfig.irq) return result;
    mpu_set_callback(echo_byte);
    (void)mpu_cmd(0x3F);
    const auto hostStart = std::chrono::steady_clock::now();
    const Nanos start = machine.now();
    // Queued at the wire's pace: the card delivers one byte each MIDI_BYTE_TIME.
    for (int i = 0; i < count; ++i)
        card.midi_byte(pattern[static_cast<std::size_t>(i) % pattern.size()],
                       start + i * vantor::MIDI_BYTE_TIME);
    const Nanos end = start + static_cast<Nanos>(count + 4) * vantor::MIDI_BYTE_TIME;
    MidiDecoder decoder;
    while (machine.now() < end) {
        (void)con_kbhit();
        if (monitor_step(decoder) >= 0) ++result.taken;
    }
    while (monitor_step(decoder) >= 0) ++result.taken;
    result.sent = count;
    result.echoed = echo.count;
    result.machineSeconds = static_cast<double>(machine.now() - start) / 1e9;
    result.hostSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart).count();
    mpu_exit();
    return result;
}

bool lossless(const RunResult& r) { return r.sent == STREAM_BYTES && r.taken == r.sent; }

struct Traffic {
    const char* name;
    std::vector<std::uint8_t> pattern;
};

// The monitor's stdout goes into a pipe that a thread empties, as `midimon | tee` would.
class PipedStdout {
public:
    PipedStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int fds[2];
        if (pipe(fds) != 0) return;
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        reader_ = std::thread([fd = fds[0], this] {
            char buffer[65536];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
                bytes_ += static_cast<std::size_t>(n);
            close(fd);
        });
    }
    ~PipedStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);  // closes the pipe's last write end: the reader ends
        close(saved_);
        if (reader_.joinable()) reader_.join();
    }
    [[nodiscard]] std::size_t bytes() const { return bytes_; }

private:
    int saved_ = -1;
    std::thread reader_;
    std::size_t bytes_ = 0;
};

struct Row {
    const char* name;
    double best = 0;
    RunResult atBest;
    bool wireHeld = false;
    RunResult onCard;
};

}  // namespace

int main() {
    std::vector<std::uint8_t> sysex{0xF0};
    for (int i = 0; i < 254; ++i) sysex.push_back(static_cast<std::uint8_t>(i & 0x7F));
    sysex.push_back(0xF7);
    const std::vector<Traffic> traffic{
        {"note on/off, full status", {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}},
        {"notes, running status", {0x90, 0x3C, 0x40, 0x3E, 0x40, 0x40, 0x00, 0x42, 0x00}},
        {"controller sweep", {0xB0, 0x07, 0x10, 0x07, 0x20, 0x07, 0x30}},
        {"System Exclusive dump", sysex},
        {"MIDI clock", {0xF8}},
    };

    std::vector<Row> rows;
    std::size_t pipedBytes = 0;
    {
        PipedStdout piped;
        for (const Traffic& t : traffic) {
            Row row{t.name};
            row.onCard = run_on_card(t.pattern, STREAM_BYTES / 4);
            const RunResult wire = run_stream(t.pattern, WIRE_BYTES_PER_SECOND);
            row.wireHeld = lossless(wire);
            // Up in steps of a quarter until a byte is lost, then halve the gap to 1%.
            double good = row.wireHeld ? WIRE_BYTES_PER_SECOND : 0;
            RunResult goodRun = wire;
            double bad = 0;
            for (double rate = WIRE_BYTES_PER_SECOND * 1.25; row.wireHeld && bad == 0;
                 rate *= 1.25) {
                const RunResult r = run_stream(t.pattern, rate);
                if (lossless(r)) {
                    good = rate;
                    goodRun = r;
                } else {
                    bad = rate;
                }
                if (rate > 1e7) break;
            }
            while (bad > 0 && bad - good > good * 0.01) {
                const double rate = (good + bad) / 2;
                const RunResult r = run_stream(t.pattern, rate);
                if (lossless(r)) {
                    good = rate;
                    goodRun = r;
                } else {
                    bad = rate;
                }
            }
            row.best = good;
            row.atBest = goodRun;
            rows.push_back(row);
        }
        pipedBytes = piped.bytes();
    }

    std::printf("midimon throughput: %d-byte streams into the 1024-byte ring, output to a pipe\n",
                STREAM_BYTES);
    std::printf("(bytes per second of machine time; the MIDI wire carries %.0f)\n\n",
                WIRE_BYTES_PER_SECOND);
    std::printf("%-26s %14s %10s %14s %8s %18s\n", "traffic", "emulated card", "wire rate",
                "highest rate", "x wire", "host speed");
    for (const Row& row : rows) {
        const RunResult& r = row.atBest;
        const RunResult& c = row.onCard;
        const double hostSpeed = r.hostSeconds > 0 ? r.machineSeconds / r.hostSeconds : 0;
        char onCard[32];
        std::snprintf(onCard, sizeof onCard, "%s %d/%d",
                      c.taken == c.sent && c.echoed == c.sent ? "held" : "LOST", c.echoed, c.sent);
        std::printf("%-26s %14s %10s %14.0f %8.2f %13.1fx real\n", row.name, onCard,
                    row.wireHeld ? "held" : "LOST", row.best, row.best / WIRE_BYTES_PER_SECOND,
                    hostSpeed);
        if (r.echoed != r.sent) std::printf("    (echo: %d of %d bytes)\n", r.echoed, r.sent);
    }
    std::printf(
        "\nemulated card: the stream at the wire's rate through the emulated card, echoed/sent\n"
        "wire rate / highest rate: an ideal card that delivers at any rate\n");
    std::printf("\n%zu bytes of monitor output went through the pipe\n", pipedBytes);
    return 0;
}
