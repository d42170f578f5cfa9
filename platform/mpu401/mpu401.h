// The emulated MPU-401-compatible card (the VANTOR, or another maker's card as the machine
// configuration says): two ports on the bus, an interrupt line, the MIDI jacks and the
// metronome output. The firmware's logic is the state machine of card_logic.h; this class
// gives it time (the card's clock, the 31250-baud jacks, the UART-mode timer) and the
// one-byte-at-a-time latch towards the host.
#pragma once
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "machine/machine_config.h"
#include "machine/machine_part.h"
#include "machine/midi_wire.h"
#include "machine/scheduler.h"
#include "mpu401/card_logic.h"
#include "mpu401/mpu401_codes.h"
#include "pc/pic.h"
#include "pc/port_bus.h"

namespace vantor {

class Mpu401 final : public PortDevice, public MidiByteSink, public MachinePart {
public:
    // The card's own MIDI OUT buffer: while this many bytes wait for the line, the status port
    // says the card cannot take a byte.
    static constexpr std::size_t MIDI_OUT_FULL = 16;
    // Beyond this the card drops what a host writes without looking at the status port.
    static constexpr std::size_t MIDI_OUT_CAPACITY = 4096;
    // The firmware's queue towards the host. While this many bytes wait, a host that stops
    // reading loses recorded MIDI data (whole messages), UART-mode input and timer ticks,
    // instead of the machine's memory. Acknowledges, answers, requests, marks and clock-to-host
    // bytes always go in: the card and the host wait on them, and they come at most a few per
    // clock, so they cannot pile up the way MIDI input can.
    static constexpr std::size_t HOST_QUEUE_CAPACITY = 16384;
    // How long the start of a possible timer message may be held back from MIDI OUT in UART
    // mode: far less than a host's receive time-outs (the diagnostics' continuity test waits
    // a few milliseconds for each byte to come back), far more than a host needs to write the
    // next byte of the message.
    static constexpr Nanos TIMER_HOLD_LIMIT = 1 * NS_PER_MS;

    Mpu401(Scheduler& scheduler, IrqLine irq, const CardConfig& config);
    Mpu401(const Mpu401&) = delete;
    Mpu401& operator=(const Mpu401&) = delete;

    void install(PortBus& bus);             // claims config.port and config.port + 1
    void add_midi_out(MidiByteSink* sink);  // everything on its MIDI OUT jack (fan-out)
    void add_metronome(MetronomeSink* sink);
    void set_observer(CardObserver* observer);  // the trace of port exchanges (may be null)
    void midi_byte(std::uint8_t byte, Nanos start) override;  // a byte arriving at MIDI IN

    std::uint8_t port_read(std::uint16_t offset) override;
    [[nodiscard]] bool read_has_no_effect(std::uint16_t offset) const override {
        return offset == mpu::STATUS_OFFSET;
    }
    void port_write(std::uint16_t offset, std::uint8_t value) override;
    void shutdown() override;

    // Recorded MIDI messages, UART-mode bytes and timer ticks left out because the host queue
    // was full, since power-on.
    [[nodiscard]] std::uint64_t dropped_messages() const { return droppedMessages_; }

private:
    // The status port's value, made again whenever either queue changes: drivers read it in
    // loops of tens of thousands.
    void update_status();
    std::uint8_t read_data();
    [[nodiscard]] mpu::Output new_output() const;  // with the room the host queue has now
    void apply(mpu::Output& out);
    void follow_state();  // the clock, UART timer and hold timer as the state now asks
    void follow_clock();
    void sync_clocks(int count);
    Nanos next_clock_interval();

    void on_clock(Nanos due);
    void on_midi_out(Nanos due);
    void on_midi_in(Nanos due);
    void on_uart_tick(Nanos due);
    void on_hold(Nanos due);

    Scheduler& scheduler_;
    IrqLine irq_;
    CardConfig config_;
    mpu::Identity identity_;
    mpu::CardState state_;

    std::deque<mpu::HostByte> toHost_;  // the firmware's queue behind the latch; front = latched
    std::uint8_t lastRead_ = 0xFF;      // an empty latch reads back its last byte
    std::uint8_t status_ = 0;           // see update_status
    std::uint64_t droppedMessages_ = 0;
    std::deque<std::uint8_t> midiOut_;
    Nanos outFree_ = 0;  // when the MIDI OUT line can start its next byte
    std::deque<std::pair<std::uint8_t, Nanos>> midiIn_;  // bytes and when each is complete
    Nanos lastInComplete_ = -MIDI_BYTE_TIME;

    std::vector<MidiByteSink*> outs_;
    std::vector<MetronomeSink*> metronomes_;
    CardObserver* observer_ = nullptr;
    PortClaim claim_;

    // The internal clock: one clock lasts CLOCK_RATE_NUMERATOR / rateDen_ ns; the remainder
    // is carried so that the clock never drifts.
    std::int64_t rateDen_ = 0;
    std::int64_t rateRem_ = 0;
    Nanos lastTick_ = 0;
    // MIDI sync: the clocks still to spread over the current MIDI clock.
    int syncPending_ = 0;
    Nanos syncStep_ = 0;
    Nanos syncInterval_ = 0;
    Nanos lastSyncClock_ = -1;

    Timer clockTimer_;
    Timer outTimer_;
    Timer inTimer_;
    Timer uartTimer_;
    Timer holdTimer_;
};

}  // namespace vantor
