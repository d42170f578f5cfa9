// Idle detection: a loop that only polls jumps (virtual time) or sleeps (real time) to the next
// thing that could change its answer, and every call after the jump happens at the time it
// would have anyway; a loop that counts its polls as a time-out keeps its length.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "api/pc.h"
#include "machine/host_clock.h"
#include "machine/machine.h"
#include "pc/bios.h"

using namespace vantor;

namespace {

struct VirtualMachine : ::testing::Test {
    MachineConfig config;
    std::unique_ptr<Machine> machine;
    void SetUp() override { machine = std::make_unique<Machine>(config, ClockKind::virtual_); }
    // The time of the first poll that ends at or after `at`, for a loop of polls `turn` apart
    // that started (its first poll ended) at `first`.
    static Nanos first_poll_at_or_after(Nanos first, Nanos turn, Nanos at) {
        return first + (at - first + turn - 1) / turn * turn;
    }
};

// A device's interrupt line (ISA line 5, vector 0x0D) unmasked, with a handler that notes the
// machine time it ran at, drops the line and ends the interrupt.
struct RecordedLine {
    IrqLine line;
    std::vector<Nanos> handled;
    explicit RecordedLine(Machine& machine) : line(machine.bus_irq_line(5)) {
        current = this;
        machine.pics().master().set_imr(0);
        dos_set_vector(0x0D, [] {
            current->handled.push_back(Machine::current()->now());
            current->line.lower();
            outp(0x20, 0x20);
        });
    }
    ~RecordedLine() { current = nullptr; }
    RecordedLine(const RecordedLine&) = delete;
    RecordedLine& operator=(const RecordedLine&) = delete;
    static inline RecordedLine* current = nullptr;
};

}  // namespace

TEST_F(VirtualMachine, AKeyPollLoopSeesADeviceEventAtTheSamePollAsWithoutIdling) {
    // Loops of one and of two calls a turn (a kit asks for the video mode before it draws).
    for (const bool withVideoMode : {false, true}) {
        SetUp();
        bool fired = false;
        Timer timer(machine->scheduler(), [&](Nanos) { fired = true; });
        (void)bios_key_ready();
        const Nanos first = machine->now();
        const Nanos turn = withVideoMode ? 2 * BIOS_CALL_COST : BIOS_CALL_COST;
        const Nanos due = first + 100 * NS_PER_MS + 7 * NS_PER_US;
        timer.arm(due);
        long polls = 0;
        while (!fired) {
            if (withVideoMode) (void)bios_video_mode();
            (void)bios_key_ready();
            ++polls;
        }
        EXPECT_EQ(machine->now(), first_poll_at_or_after(first, turn, due)) << withVideoMode;
        EXPECT_LT(polls, 2 * IdleDetector::POLLS_BEFORE_IDLE) << withVideoMode;  // 6667 without
    }
}

TEST_F(VirtualMachine, ATickSpinEndsAtTheFirstReadAfterTheTick) {
    const std::uint32_t start = bios_ticks();
    const Nanos first = machine->now();
    const Nanos tick = next_tick_at(first, machine->bios().timeOfDayAtStart);
    long reads = 0;
    while (bios_ticks() == start) ++reads;
    EXPECT_EQ(machine->now(), first_poll_at_or_after(first, BIOS_CALL_COST, tick));
    EXPECT_LT(reads, 2 * IdleDetector::POLLS_BEFORE_IDLE);  // about 3660 without
}

TEST_F(VirtualMachine, CountedLoopsKeepTheirLength) {
    // Nothing happens during any of them, so only their own calls count their time.
    struct Case {
        const char* what;
        int turns;
        bool keyPoll;
        bool statusRead;
        Nanos turn;
    } cases[] = {
        {"key polls as the diagnostics count them", 257, true, false, BIOS_CALL_COST},
        {"key polls, as many as idle detection allows", IdleDetector::POLLS_BEFORE_IDLE, true,
         false, BIOS_CALL_COST},
        {"status reads as the drivers count them", 65535, false, true, PORT_ACCESS_COST},
        {"a key poll and a status read a turn", 5000, true, true,
         BIOS_CALL_COST + PORT_ACCESS_COST},
    };
    for (const Case& c : cases) {
        SetUp();
        (void)inp(0x331);  // something the loop did not do, as a loop's start
        const Nanos start = machine->now();
        for (int i = 0; i < c.turns; ++i) {
            if (c.keyPoll) (void)bios_key_ready();
            if (c.statusRead) (void)inp(0x331);
        }
        EXPECT_EQ(machine->now() - start, c.turns * c.turn) << c.what;
    }
}

TEST_F(VirtualMachine, AnInterruptEndsTheIdleJumpAtItsPoll) {
    // A device interrupts every 10 ms; the handler counts. A program polling the keyboard sees
    // every interrupt, each at the poll it would have seen it at.
    RecordedLine device(*machine);
    IrqLine& line = device.line;
    const std::vector<Nanos>& seen = device.handled;
    Timer timer(machine->scheduler(), [&](Nanos due) {
        line.raise();
        timer.arm(due + 10 * NS_PER_MS);
    });
    (void)bios_key_ready();
    const Nanos first = machine->now();
    timer.arm(first + 10 * NS_PER_MS);
    while (seen.size() < 5) (void)bios_key_ready();
    // The handler runs in the sync of the first poll at or after the request; its EOI costs
    // a port access, after which the polls go on from there.
    Nanos polling = first;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Nanos due = first + static_cast<Nanos>(i + 1) * 10 * NS_PER_MS;
        EXPECT_EQ(seen[i], first_poll_at_or_after(polling, BIOS_CALL_COST, due)) << i;
        polling = seen[i] + PORT_ACCESS_COST;
    }
}

TEST_F(VirtualMachine, ADeviceClockThatDoesNotInterruptLeavesAPollLoopIdle) {
    // A card's clock ticks every millisecond and interrupts only at its 100th tick, as a card
    // playing counts clocks between requests. The loop idles between the ticks (two polls a
    // tick, not one every 15 us) and still sees the interrupt at the poll it would have.
    static Nanos gSeen = 0;
    static IrqLine* gLine = nullptr;
    IrqLine line = machine->bus_irq_line(5);
    gSeen = 0;
    gLine = &line;
    machine->pics().master().set_imr(0);
    dos_set_vector(0x0D, [] {
        gSeen = Machine::current()->now();
        gLine->lower();
        outp(0x20, 0x20);
    });
    int ticks = 0;
    Timer clock(machine->scheduler(), [&](Nanos due) {
        if (++ticks == 100)
            line.raise();
        else
            clock.arm(due + NS_PER_MS);
    });
    (void)bios_key_ready();
    const Nanos first = machine->now();
    clock.arm(first + NS_PER_MS);
    long polls = 0;
    while (gSeen == 0) {
        (void)bios_key_ready();
        ++polls;
    }
    EXPECT_EQ(gSeen, first_poll_at_or_after(first, BIOS_CALL_COST, first + 100 * NS_PER_MS));
    EXPECT_LT(polls, IdleDetector::POLLS_BEFORE_IDLE + 3 * 100);  // 6667 without idling
    gLine = nullptr;
}

namespace {

// A terminal of our own: a pipe whose bytes become keys, delivered at the machine's polls.
class PipeFrontend final : public Frontend {
public:
    PipeFrontend() {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~PipeFrontend() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    void start(Machine& machine) override { machine_ = &machine; }
    void stop() override {}
    void poll(Nanos) override {
        pollfd p{fds_[0], POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return;
        char c = 0;
        if (read(fds_[0], &c, 1) == 1) machine_->bios().keyboard.push(0x3900 | 0x20);
    }
    [[nodiscard]] Nanos next_due() const override { return NEVER; }
    [[nodiscard]] int input_fd() const override { return fds_[0]; }
    void refresh(bool) override {}
    void press() const { [[maybe_unused]] ssize_t n = write(fds_[1], " ", 1); }

private:
    int fds_[2] = {-1, -1};
    Machine* machine_ = nullptr;
};

}  // namespace

namespace {

// Twelve keys typed into a real-time machine, each 30 ms into the program's wait (`waitTurn`,
// one turn of its waiting loop, until bios_key_ready()): how long after each key the program
// had it, quickest first.
template <typename WaitTurn>
std::vector<double> key_delays_ms(WaitTurn waitTurn) {
    MachineConfig config;
    Machine machine(config, ClockKind::real);
    auto frontend = std::make_unique<PipeFrontend>();
    PipeFrontend* keys = frontend.get();
    machine.set_frontend(std::move(frontend));
    std::vector<double> delaysMs;
    for (int k = 0; k < 12; ++k) {
        Nanos pressed = 0;
        std::thread typist([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            pressed = monotonic_now();
            keys->press();
        });
        while (!bios_key_ready()) waitTurn();
        const Nanos taken = monotonic_now();
        typist.join();
        (void)bios_key_read();
        delaysMs.push_back(static_cast<double>(taken - pressed) / NS_PER_MS);
    }
    machine.shutdown();
    std::sort(delaysMs.begin(), delaysMs.end());
    return delaysMs;
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec * NS_PER_S + t.tv_nsec) / NS_PER_MS;
}

}  // namespace

TEST(RealTimeIdle, AKeyArrivingWhileTheMachineIdlesIsTakenAtOnce) {
    // Each key while the program has polled long enough to be idle (sleeping until the next
    // timer tick, up to 55 ms away).
    const std::vector<double> delaysMs = key_delays_ms([] {});
    EXPECT_LT(delaysMs.front(), 1.0) << "quickest of twelve";
    // A machine that missed the wake-up would take each only at its next tick, up to 55 ms
    // later (half of them more than 27 ms); a loaded host may be slow to run the woken thread
    // now and then, so only the quickest must be at once.
    EXPECT_LT(delaysMs[6], 5.0) << "median of twelve";
}

// ---- HLT: a loop waiting on what only an interrupt handler changes ----

TEST_F(VirtualMachine, AHaltEndsAtTheInterruptThatComesWithItsHandlerRunAtItsTime) {
    // A device clock ticks every millisecond and interrupts at every 25th tick; the program
    // halts until its handler has counted four. Each handler runs at its request's own time,
    // a tick that does not interrupt does not end a halt, and the program makes one halt per
    // interrupt (and per BIOS timer tick), not one per device tick.
    RecordedLine device(*machine);
    IrqLine& line = device.line;
    const std::vector<Nanos>& seen = device.handled;
    int ticks = 0;
    Timer clock(machine->scheduler(), [&](Nanos due) {
        if (++ticks % 25 == 0) line.raise();
        clock.arm(due + NS_PER_MS);
    });
    const Nanos start = machine->now();
    clock.arm(start + NS_PER_MS);
    int halts = 0;
    while (seen.size() < 4) {
        cpu_halt();
        ++halts;
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], start + static_cast<Nanos>(25 * (i + 1)) * NS_PER_MS) << i;
    // 100 ms: four interrupts and the one or two BIOS ticks in between.
    EXPECT_LE(halts, 4 + 2);
}

TEST_F(VirtualMachine, AHaltEndsAtTheBiosTickOrAtAKeyWhicheverComesFirst) {
    const Nanos start = machine->now();
    const Nanos tick = next_tick_at(start + CPU_HALT_COST, machine->bios().timeOfDayAtStart);
    cpu_halt();
    EXPECT_EQ(machine->now(), tick) << "nothing else happens: the timer's interrupt ends it";

    const Nanos keyAt = machine->now() + 3 * NS_PER_MS;
    Timer typist(machine->scheduler(), [&](Nanos) { machine->bios().keyboard.push(0x1C0D); });
    typist.arm(keyAt);
    cpu_halt();
    EXPECT_EQ(machine->now(), keyAt) << "the keyboard's interrupt ends it";
    // A key left waiting does not keep a halt from halting: only a new one ends it.
    const Nanos next =
        next_tick_at(machine->now() + CPU_HALT_COST, machine->bios().timeOfDayAtStart);
    cpu_halt();
    EXPECT_EQ(machine->now(), next);
}

TEST_F(VirtualMachine, AnInterruptWaitingWhenTheProgramHaltsIsTakenAndEndsTheHalt) {
    static int gTaken = 0;
    static IrqLine* gLine = nullptr;
    gTaken = 0;
    IrqLine line = machine->bus_irq_line(5);
    gLine = &line;
    machine->pics().master().set_imr(0);
    dos_set_vector(0x0D, [] {
        ++gTaken;
        gLine->lower();
        outp(0x20, 0x20);
    });
    cpu_cli();
    line.raise();
    cpu_sti();  // STI; HLT: the request is taken, then the halt has nothing to wait for
    EXPECT_EQ(gTaken, 1);
    const Nanos before = machine->now();
    cpu_halt();
    EXPECT_GT(machine->now(), before + CPU_HALT_COST)
        << "a taken interrupt does not end the next halt";
    gLine = nullptr;
}

TEST(HaltDeathTest, AHaltWithInterruptsDisabledPowersOffInsteadOfHanging) {
    EXPECT_EXIT(
        {
            MachineConfig config;
            Machine machine(config, ClockKind::virtual_);
            cpu_cli();
            cpu_halt();
        },
        ::testing::ExitedWithCode(3), "halted the CPU with interrupts disabled");
}

TEST(RealTimeIdle, AHaltSleepsUntilAKeyAndTakesItAtOnce) {
    // Each key 30 ms into a wait of halts (a halt otherwise ends only at the next BIOS tick, up
    // to 55 ms away), and how much of the host's processor the waits used.
    const double cpuStart = thread_cpu_ms();
    const Nanos wallStart = monotonic_now();
    const std::vector<double> delaysMs = key_delays_ms([] { cpu_halt(); });
    const double cpuMs = thread_cpu_ms() - cpuStart;
    const double wallMs = static_cast<double>(monotonic_now() - wallStart) / NS_PER_MS;
    EXPECT_LT(delaysMs.front(), 1.0) << "quickest of twelve";
    EXPECT_LT(delaysMs[6], 5.0) << "median of twelve";
    // Halting, the waits use under 1% of the processor; polling instead (the machine's pacing
    // still sleeps whenever the program runs ahead of the wall clock) they use 7% or more.
    EXPECT_LT(cpuMs, wallMs / 40) << cpuMs << " ms of processor in " << wallMs << " ms";
}

// ---- status waits: inp_wait stands for a loop of inp() reads ----

namespace {

// A status register whose bit 0x40 a device event clears, and an interrupt handler may set
// again; reading it changes nothing.
class StatusDevice final : public PortDevice {
public:
    std::uint8_t status = 0xFF;
    std::uint8_t port_read(std::uint16_t) override { return status; }
    void port_write(std::uint16_t, std::uint8_t) override {}
    [[nodiscard]] bool read_has_no_effect(std::uint16_t) const override { return true; }
};

struct WaitOutcome {
    unsigned reads;
    Nanos end;
    std::uint8_t last;
    bool operator==(const WaitOutcome&) const = default;
};

// Reads the status port at 0x331 until bit 0x40 is clear, at most `maxReads` times: by
// inp_wait (`batched`) or by the loop of inp() reads it stands for. Its end is counted from
// `start`.
WaitOutcome wait_for_clear(bool batched, unsigned maxReads, const Machine& machine, Nanos start) {
    WaitOutcome o{};
    if (batched) {
        o.reads = inp_wait(0x331, 0x40, 0, maxReads, &o.last);
    } else {
        for (o.reads = 0; o.reads < maxReads;) {
            o.last = inp(0x331);
            ++o.reads;
            if ((o.last & 0x40) == 0) break;
        }
    }
    o.end = machine.now() - start;
    return o;
}

}  // namespace

TEST(StatusWait, AWaitEndsAtTheSameReadAndTimeAsTheLoopOfReadsItStandsFor) {
    struct Case {
        const char* what;
        Nanos clearsAfter;  // machine time after the wait starts at which the device clears 0x40
        unsigned maxReads;
    } cases[] = {
        {"nothing happens: the whole time-out", NEVER, 65535},
        {"the bit clears half-way", 30'000'500, 65535},
        {"the bit clears after the time-out", 70 * NS_PER_MS, 65535},
        {"the bit is already clear", 0, 10},
    };
    for (const Case& c : cases) {
        WaitOutcome outcomes[2]{};
        for (const bool batched : {false, true}) {
            MachineConfig config;
            Machine machine(config, ClockKind::virtual_);
            StatusDevice device;
            PortClaim claim = machine.bus().claim(0x330, 2, device);
            // A timer tick of the card's every 2 ms that changes nothing, and the clearing event.
            Timer noise(machine.scheduler(), [&](Nanos due) { noise.arm(due + 2 * NS_PER_MS); });
            Timer clears(machine.scheduler(), [&](Nanos) { device.status &= ~0x40; });
            (void)inp(0x331);
            const Nanos start = machine.now();
            noise.arm(start + 2 * NS_PER_MS);
            if (c.clearsAfter == 0)
                device.status &= ~0x40;
            else if (c.clearsAfter != NEVER)
                clears.arm(start + c.clearsAfter);
            outcomes[batched ? 1 : 0] = wait_for_clear(batched, c.maxReads, machine, start);
        }
        EXPECT_EQ(outcomes[0], outcomes[1])
            << c.what << ": " << outcomes[0].reads << " reads, " << outcomes[0].end
            << " ns by the loop; " << outcomes[1].reads << ", " << outcomes[1].end
            << " ns by the wait";
    }
}

TEST(StatusWait, AnInterruptDuringTheWaitIsTakenAtTheReadItWouldBeAndItsHandlerIsSeen) {
    static StatusDevice* gDevice = nullptr;
    static IrqLine* gLine = nullptr;
    static Nanos gHandled = 0;
    WaitOutcome outcomes[2]{};
    Nanos handled[2]{};
    for (const bool batched : {false, true}) {
        MachineConfig config;
        Machine machine(config, ClockKind::virtual_);
        StatusDevice device;
        gDevice = &device;
        PortClaim claim = machine.bus().claim(0x330, 2, device);
        IrqLine line = machine.bus_irq_line(5);
        gLine = &line;
        gHandled = 0;
        machine.pics().master().set_imr(0);
        // The handler takes what the device had for the host: the "nothing waiting" bit comes
        // back on, as when a driver's handler reads a byte the wait was waiting for.
        dos_set_vector(0x0D, [] {
            gHandled = Machine::current()->now();
            gDevice->status &= ~0x40;
            gLine->lower();
            outp(0x20, 0x20);
        });
        Timer raise(machine.scheduler(), [&](Nanos) { line.raise(); });
        (void)inp(0x331);
        const Nanos start = machine.now();
        raise.arm(start + 12'345'678);
        outcomes[batched ? 1 : 0] = wait_for_clear(batched, 65535, machine, start);
        handled[batched ? 1 : 0] = gHandled - start;
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    EXPECT_EQ(handled[0], handled[1]);
    EXPECT_LT(outcomes[1].reads, 65535u);
}
