// A lean test host for the card: a real Scheduler, PortBus and PicPair, the card on the bus,
// and the few things a program does with it (poll status, write commands and data, read what
// comes back), with machine time moved on explicitly. Port accesses cost no time here, so
// byte times in the tests are the card's own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine_config.h"
#include "machine/midi_wire.h"
#include "machine/scheduler.h"
#include "mpu401/mpu401.h"
#include "mpu401/mpu401_codes.h"
#include "pc/pic.h"
#include "pc/port_bus.h"

namespace vantor::testing {

struct TimedByte {
    std::uint8_t byte;
    Nanos at;
};

class ByteRecorder final : public MidiByteSink {
public:
    void midi_byte(std::uint8_t byte, Nanos start) override { bytes.push_back({byte, start}); }
    std::vector<TimedByte> bytes;
    [[nodiscard]] std::vector<std::uint8_t> values() const {
        std::vector<std::uint8_t> v;
        for (const auto& b : bytes) v.push_back(b.byte);
        return v;
    }
};

class ClickRecorder final : public MetronomeSink {
public:
    struct Click {
        bool accent;
        Nanos at;
    };
    void metronome_click(bool accent, Nanos at) override { clicks.push_back({accent, at}); }
    std::vector<Click> clicks;
};

// MIDI OUT looped back to MIDI IN, as the diagnostics' cable.
class LoopCable final : public MidiByteSink {
public:
    explicit LoopCable(Mpu401& card) : card_(card) {}
    void midi_byte(std::uint8_t byte, Nanos start) override { card_.midi_byte(byte, start); }

private:
    Mpu401& card_;
};

inline CardConfig vantor_card(std::uint16_t port = 0x330, int irq = 2) {
    CardConfig c;
    c.port = port;
    c.irq = irq;
    return c;
}

class CardHost {
public:
    explicit CardHost(const CardConfig& config = vantor_card()) : pics_(PicLayout::dual) {
        pics_.install(bus_);
        add_card(config);
    }

    Mpu401& add_card(const CardConfig& config) {
        IrqLine line =
            config.irq == 0 ? IrqLine{} : IrqLine{&pics_, pics_.bus_line_to_irq(config.irq)};
        cards_.push_back(std::make_unique<Mpu401>(scheduler_, line, config));
        Mpu401& card = *cards_.back();
        card.install(bus_);
        card.add_midi_out(&midiOut_);
        card.add_metronome(&clicks_);
        return card;
    }

    Mpu401& card(std::size_t i = 0) { return *cards_[i]; }
    Scheduler& scheduler() { return scheduler_; }
    PicPair& pics() { return pics_; }
    PortBus& bus() { return bus_; }
    ByteRecorder& midi_out() { return midiOut_; }
    ClickRecorder& clicks() { return clicks_; }
    [[nodiscard]] Nanos now() const { return scheduler_.now(); }

    // ---- time ----
    // Runs every card event up to `t`; after each one `onEvent` (the host's "interrupt
    // handler") may read and answer. Time ends at `t`.
    void run_until(Nanos t) {
        for (;;) {
            const Nanos next = scheduler_.next_due();
            if (next > t) break;
            scheduler_.run_due(next);
            if (onEvent) onEvent();
        }
        scheduler_.run_due(t);
        scheduler_.set_now(t);
        if (onEvent) onEvent();
    }
    void run_for(Nanos d) { run_until(now() + d); }

    // Bytes arriving back to back at a card's MIDI IN, the first starting at `start`.
    void midi_in(Nanos start, const std::vector<std::uint8_t>& bytes, std::size_t cardIndex = 0) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            card(cardIndex).midi_byte(bytes[i], start + static_cast<Nanos>(i) * MIDI_BYTE_TIME);
    }

    // ---- ports ----
    std::uint8_t status(std::uint16_t base = 0x330) { return bus_.read(base + 1); }
    bool has_byte(std::uint16_t base = 0x330) { return !(status(base) & mpu::STATUS_NO_DATA); }
    std::uint8_t read(std::uint16_t base = 0x330) { return bus_.read(base); }
    void write_command(std::uint8_t c, std::uint16_t base = 0x330) { bus_.write(base + 1, c); }
    void write_data(std::uint8_t d, std::uint16_t base = 0x330) { bus_.write(base, d); }
    void write_data(const std::vector<std::uint8_t>& bytes, std::uint16_t base = 0x330) {
        for (std::uint8_t b : bytes) write_data(b, base);
    }

    // Every byte now waiting, in order.
    std::vector<std::uint8_t> read_all(std::uint16_t base = 0x330) {
        std::vector<std::uint8_t> got;
        while (has_byte(base) && got.size() < 100000) got.push_back(read(base));
        return got;
    }

    // The drivers' command exchange: write, then read until the acknowledge. Bytes read before
    // it are returned in `before`; false when no acknowledge is waiting.
    bool command(std::uint8_t c, std::vector<std::uint8_t>* before = nullptr,
                 std::uint16_t base = 0x330) {
        write_command(c, base);
        while (has_byte(base)) {
            const std::uint8_t b = read(base);
            if (b == mpu::MSG_ACK) return true;
            if (before) before->push_back(b);
        }
        return false;
    }
    bool command_with_data(std::uint8_t c, std::uint8_t d, std::uint16_t base = 0x330) {
        const bool acked = command(c, nullptr, base);
        write_data(d, base);
        return acked;
    }
    // 0xA0-0xAF: the answer byte after the acknowledge, or -1.
    int request(std::uint8_t c, std::uint16_t base = 0x330) {
        if (!command(c, nullptr, base)) return -1;
        return has_byte(base) ? read(base) : -1;
    }

    [[nodiscard]] bool irq_requested(int busLine = 2) const {
        const int irq = pics_.bus_line_to_irq(busLine);
        return irq >= 8 ? (pics_.slave().irr() >> (irq - 8)) & 1
                        : (pics_.master().irr() >> irq) & 1;
    }

    std::function<void()> onEvent;

private:
    Scheduler scheduler_;
    PortBus bus_;
    PicPair pics_;
    ByteRecorder midiOut_;
    ClickRecorder clicks_;
    std::vector<std::unique_ptr<Mpu401>> cards_;
};

inline std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline constexpr Nanos ms(double v) { return static_cast<Nanos>(v * 1e6); }

}  // namespace vantor::testing
