// The emulated PC: clock, devices, interrupt controllers, CPU interrupt flag and vectors,
// BIOS state and text video memory. One instance per process, run on the program's thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/pc.h"
#include "machine/frontend.h"
#include "machine/idle_detector.h"
#include "machine/input_source.h"
#include "machine/machine_config.h"
#include "machine/machine_part.h"
#include "machine/notices.h"
#include "machine/scheduler.h"
#include "machine/wakeup.h"
#include "pc/bios.h"
#include "pc/pic.h"
#include "pc/port_bus.h"
#include "pc/time.h"

namespace vantor {

enum class ClockKind {
    real,
    virtual_
};

class Machine {
public:
    // How far a program may run ahead of the wall clock before it is made to wait, in real
    // time; the host clock is looked at every PACE_CHECK of machine time, so the lead is at
    // most the sum. Host input cannot enter the machine's past (a byte that arrives while the
    // machine is ahead could only be taken that much later), so while host MIDI input may come
    // the lead is small; with none connected it is larger, and a polling program wakes the host
    // less often: a song playing over JACK wakes it about 45 times a second at 20 ms (0.75% of a
    // core for the main thread here) against 84 at 10 ms (1.1%) and 200 at 4 ms. What runs ahead
    // is only ever early in the machine: MIDI OUT leaves at its own time from the rings, and a
    // key or a signal ends the wait at once (what the key does, a stop say, takes effect at the
    // machine's time, at most the lead after it was pressed; the screen may show that much
    // early). The lead and the check while listening are most of the input
    // delay below, which every echo carries, so they are kept small; the price is sleeps.
    static constexpr Nanos PACE_AHEAD_LISTENING = 200 * NS_PER_US;
    static constexpr Nanos PACE_AHEAD = 20 * NS_PER_MS;
    static constexpr Nanos PACE_CHECK = 100 * NS_PER_US;
    // Every byte of host input reaches the card this long after its arrival: more than the
    // machine's greatest lead while input may come plus the host thread's hand-over (an
    // input thread woken by the kernel, the eventfd that wakes the machine), so that no byte
    // is taken late and every one keeps its place on the machine's timeline (no jitter).
    static constexpr Nanos HOST_INPUT_DELAY = PACE_AHEAD_LISTENING + PACE_CHECK + 200 * NS_PER_US;
    // A source that tells how far its input is known (JACK hands over a period's input at
    // once, at the period's start, stamped inside the period) needs neither: the machine runs
    // up to that horizon and no farther, so nothing can come for a moment it has passed, and
    // its input enters the card at its own time. The next hand-over wakes the machine that
    // waits for it. A horizon HORIZON_STALE old (a server that stalled or stopped) no longer
    // holds the machine: the lead above rules.
    static constexpr Nanos HORIZON_STALE = 10 * NS_PER_MS;
    // A running program that the host left behind the wall clock (a machine thread woken
    // late, a slow host) is let run behind it by up to this much rather than moved to it: a
    // move would shift whatever the program is in the middle of (the handler echoing the byte
    // it was woken for) to the moment it woke, and what it sends would come that much late.
    // Behind, every time it takes stays its own; what it sends is still stamped with it, and
    // the output's margin absorbs the lateness of its hand-over. It makes up the lag at its
    // next wait (a move to the next thing due, as waiting is) or by running faster than the
    // hardware, which it does whenever the host is not slower still.
    static constexpr Nanos BUSY_LAG = 2 * NS_PER_MS;

    Machine(const MachineConfig& config, ClockKind clock);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine the program-facing calls reach. Set by the constructor, cleared by the
    // destructor; tests build and destroy their own.
    static Machine* current() { return currentMachine; }

    [[nodiscard]] const MachineConfig& config() const { return config_; }
    [[nodiscard]] ClockKind clock_kind() const { return clockKind_; }
    [[nodiscard]] Nanos now() const { return now_; }

    // ---- called by every program-facing platform operation ----
    // Costs `cost` of machine time, brings devices and inputs up to now and delivers pending
    // interrupts. In real time it sleeps when the program has run ahead of the wall clock.
    void spend(Nanos cost) {
        idle_.activity();
        spend_looking(cost);
    }
    // The same for a call that only looks (a key poll, the tick count): what it finds decides
    // whether it was activity (see saw_nothing_new).
    void spend_looking(Nanos cost) {
        now_ += cost;
        // Counted loops (status reads, key polls) run call by call; this keeps each call cheap
        // without changing what it sees. Virtual time only: in real time there is no quiet
        // time, every call syncs.
        if (now_ < quietUntil_) [[likely]] {
            if (scheduler_.now() < now_) scheduler_.set_now(now_);
            return;
        }
        spend_and_sync();
    }
    // The program has nothing to do until `deadline` (or until any input or interrupt):
    // sleeps in real time (not for what is within reach of the pacing, see pacing.cpp),
    // jumps in virtual time. Returns after at least one sync.
    void idle_until(Nanos deadline);
    // inp_wait: reads `port` until (value & mask) == want, at most maxReads times; the reads
    // made. In virtual time, reads that fall in the quiet time of a port whose reads change
    // nothing would all find what the first found: they are counted, not made.
    unsigned read_until(std::uint16_t port, std::uint8_t mask, std::uint8_t want, unsigned maxReads,
                        std::uint8_t* last);
    // HLT (cpu_halt): waits until an interrupt has been taken, a key has arrived or the BIOS's
    // timer has ticked; sleeps in real time, jumps from event to event in virtual time.
    void halt();
    // A blocking wait for a key: idles until the BIOS buffer has one. In a scripted run with
    // nothing left to deliver this is the power-off.
    void wait_for_key();
    // A key poll that found nothing; in a scripted run with the script exhausted and a quiet
    // machine it ends the run the same way. Inline: it is most of what a waiting loop does.
    void key_poll_missed() {
        if (clockKind_ == ClockKind::virtual_ && now_ - lastActivity_ > QUIET_POWER_OFF)
            end_if_script_over("the script has ended and the program polls an idle keyboard");
        end_if_keys_ended();
        saw_nothing_new(IdleDetector::Look::keyboard);
    }
    // A tick-count read: a count that has not changed since the last read is a poll that
    // found nothing new.
    void ticks_read(std::uint32_t ticks);
    // A poll (after spend_looking) that found nothing new. A loop of such polls with nothing
    // else happening is idle: the machine then moves its clock to the next moment that could
    // change the answer -- the next device or script event, the next timer tick (a HLT would
    // wake there too), the end of a scripted run -- as if the loop had gone on polling. In
    // real time it sleeps until then or until host input; in virtual time it jumps by whole
    // turns of the loop, so every call after it happens at the time it would have anyway.
    void saw_nothing_new(IdleDetector::Look look) {
        const Nanos turn = idle_.looked(look, now_, clockKind_ == ClockKind::virtual_);
        if (turn > 0) idle_for_turns(turn);
    }

    // ---- parts ----
    Scheduler& scheduler() { return scheduler_; }
    PortBus& bus() { return bus_; }
    PicPair& pics() { return pics_; }
    Bios& bios() { return bios_; }
    // An interrupt line for an ISA bus line (2-7; 0 = none) on this machine.
    IrqLine bus_irq_line(int busLine);

    void set_frontend(std::unique_ptr<Frontend> frontend);
    Frontend* frontend() { return frontend_.get(); }
    void add_input_source(InputSource* source) { inputs_.push_back(source); }
    void remove_input_source(InputSource* source);
    MachinePart* own(std::unique_ptr<MachinePart> part);
    Wakeup& wakeup() { return wakeup_; }
    Notices& notices() { return notices_; }
    // Output held back to be written in larger pieces (the console's text for a file or a
    // pipe): `flush` sends it on its way. The machine has it sent before it waits on the host,
    // so that held text is never late; and written (`ordered`: as far as the reader lets it)
    // before its power-off line and before its parts shut down, so that it comes before what is
    // said after it. Only an ordered flush may wait for the reader: one before a wait must not
    // hold the machine up when nobody reads. A reader the flush finds gone ends the program
    // then and there, as a write of its own would have.
    void set_output_flush(void (*flush)(bool ordered)) { outputFlush_ = flush; }
    void flush_output(bool ordered = true);

    // Host monotonic time (CLOCK_MONOTONIC ns) to machine time, for stamps taken by host
    // threads; meaningful in real time only.
    [[nodiscard]] Nanos host_to_machine(Nanos monotonic) const { return monotonic - hostEpoch_; }

    // The trace folder of a scripted run (VANTOR_TRACE), empty when none.
    const std::filesystem::path& trace_dir() const { return traceDir_; }
    void set_trace_dir(std::filesystem::path dir) { traceDir_ = std::move(dir); }
    // Marks device activity (a byte to the host, MIDI out): keeps a scripted run alive.
    void note_activity() { lastActivity_ = now_; }

    // ---- CPU ----
    [[nodiscard]] bool interrupts_enabled() const { return interruptFlag_; }
    void set_interrupts_enabled(bool enabled);
    [[nodiscard]] isr_t vector(std::uint8_t n) const { return vectors_[n]; }
    void set_vector(std::uint8_t n, isr_t handler) { vectors_[n] = handler; }

    // ---- video ----
    std::uint16_t* video_memory(std::uint16_t segment);
    [[nodiscard]] const std::array<std::uint16_t, 2000>& shown_screen() const;
    [[nodiscard]] bool video_used() const { return videoUsed_; }

    // Ends the process the way a power-off would: one line on standard error, the front end
    // and the parts shut down, exit status 3.
    [[noreturn]] void power_off(const std::string& why);
    // Orderly end of the program (dos_exit / return from dos_main): parts and front end shut
    // down. Returns the code for main().
    void shutdown();

    // Asks the machine thread to end the program as `sig` ends it (a signal, a reader of
    // standard output that went away, the end of the keyboard's input): at its next platform
    // call the front end ends it, or, without one, the parts shut down and the process exits
    // with 128 + sig. Async-signal-safe; callable from any thread. The first request counts.
    static void request_end(int sig);
    // The signal of the ending under way or asked for; 0 when none.
    [[nodiscard]] static int ending_signal();

private:
    void sync();
    void spend_and_sync();
    void idle_for_turns(Nanos turn);
    // Moves the clock to `until` (nothing is due before it) the way an idle program's would:
    // a jump in virtual time; in real time a sleep, or none when `until` is within reach (the
    // pacing lead, a host source's horizon). Then syncs.
    void rest_until(Nanos until);
    // A scripted run whose script is over ends when the program keeps polling an empty keyboard
    // and no device has done anything for this long.
    static constexpr Nanos QUIET_POWER_OFF = 2000 * NS_PER_MS;
    // quietUntil_ is NO_QUIET while a sync runs (a call made from inside it must not skip its
    // own), while an interrupt may be waiting and after the shutdown (nothing syncs any more).
    static constexpr Nanos NO_QUIET = std::numeric_limits<Nanos>::min();
    // Virtual time, after a sync: the next moment a call must sync at.
    void find_quiet_time();
    // What the interrupt controllers, the keyboard and the scheduler say when they change: a
    // request, a mask or an end of interrupt may let an interrupt through; a key taken makes
    // room for a scripted key that waits; a timer armed may come due sooner.
    static void interrupts_changed(void* self);
    static void key_taken(void* self);
    static void timer_armed(void* self, Nanos due);
    // Powers off, saying `why`, when the script has delivered everything and no key waits.
    void end_if_script_over(const char* why);
    // The program asks for a key that can never come (the keyboard's input has ended and the
    // buffer is empty): it ends as a hang-up ends it. Only then: what it does before it asks
    // (its texts, a failure it reports) happens as it would with a keyboard.
    void end_if_keys_ended();
    // Ends the process (status 128 + sig); returns only when called again from inside that.
    void end_by_signal(int sig);
    void deliver_interrupts();

    // ---- real-time pacing (pacing.cpp) ----
    // How far the program may run now: the pacing lead past the wall clock, or, while a
    // source's input may come, its horizon (or the small lead when it tells none).
    struct Reach {
        Nanos limit = NEVER;
        InputSource::Horizon horizon;  // the horizon that set the limit, if one did
        bool listening = false;        // some source's input may come
    };
    [[nodiscard]] Reach reach(Nanos wall) const;
    // One sleep toward a `want` beyond reach.limit; true when the host ended it (input, a
    // key, a signal, the hand-over that moved a horizon).
    bool sleep_toward(const Reach& reached, Nanos want);
    // Keeps a running program within reach of the wall clock (looked at every PACE_CHECK).
    void pace();
    // A move to `until`, found before host input was last looked at, stops at what that input
    // brings due sooner (a byte handed over with the horizon that let the machine go on).
    [[nodiscard]] Nanos before_host_input(Nanos until);
    // A machine behind the wall clock goes to it (at most to `upTo`); see pacing.cpp.
    void catch_up(Nanos upTo = NEVER);
    // Sleeps until machine time may reach `want`, or host input, a key or a signal comes
    // (true).
    bool wait_to_reach(Nanos want);
    // Sleeps until the wall clock reaches `machineDeadline` or host input comes (true).
    bool sleep_until_host(Nanos machineDeadline);
    [[nodiscard]] Nanos wall_now() const;
    [[nodiscard]] Nanos next_event() const;
    void install_bios_handlers();

    static inline Machine* currentMachine = nullptr;
    MachineConfig config_;
    ClockKind clockKind_;
    Nanos now_ = 0;
    Nanos hostEpoch_ = 0;  // host monotonic time at machine time 0
    Nanos lastActivity_ = 0;
    Nanos nextPaceCheck_ = 0;
    IdleDetector idle_;
    // Virtual time: nothing is due before quietUntil_, no interrupt waits and the keyboard
    // holds what it held, as the last sync found them (a timer armed sooner brings it forward;
    // a change at the interrupt controllers and a key taken clear it), so a call before then
    // needs no sync of its own. Always NO_QUIET in real time.
    Nanos quietUntil_ = NO_QUIET;
    std::uint32_t lastTicks_ = 0;
    Scheduler scheduler_;
    PortBus bus_;
    PicPair pics_;
    Bios bios_;
    Wakeup wakeup_;
    Notices notices_;
    std::unique_ptr<Frontend> frontend_;
    std::vector<InputSource*> inputs_;
    std::vector<std::unique_ptr<MachinePart>> parts_;
    std::filesystem::path traceDir_;
    void (*outputFlush_)(bool ordered) = nullptr;

    bool interruptFlag_ = true;
    int interruptDepth_ = 0;
    std::uint64_t interruptsTaken_ = 0;
    bool syncing_ = false;
    bool shutDown_ = false;
    std::array<isr_t, 256> vectors_{};

    std::array<std::uint16_t, 2000> colourVideo_{};
    std::array<std::uint16_t, 2000> monoVideo_{};
    bool videoUsed_ = false;
};

}  // namespace vantor
