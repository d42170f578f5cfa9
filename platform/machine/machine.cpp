#include "machine/machine.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "machine/bios_handlers.h"
#include "machine/host_clock.h"

namespace vantor {

namespace {

// Written from signal handlers and host threads, read by the machine thread.
volatile std::sig_atomic_t gEndRequest = 0;

Nanos local_time_of_day() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * NS_PER_S;
}

// Interrupt handlers nest only by priority; this bounds a runaway chain.
constexpr int MAX_INTERRUPT_DEPTH = 32;

}  // namespace

Machine::Machine(const MachineConfig& config, ClockKind clock)
    : config_(config), clockKind_(clock), pics_(config.pic) {
    currentMachine = this;
    hostEpoch_ = monotonic_now();
    pics_.install(bus_);
    pics_.on_change(&Machine::interrupts_changed, this);
    bios_.keyboard.on_take(&Machine::key_taken, this);
    scheduler_.on_armed(&Machine::timer_armed, this);
    // The masks a BIOS leaves: timer, keyboard, cascade and floppy in use on the master; on
    // the slave the clock, line 9 (the ISA line 2), the mouse, the coprocessor and the disk.
    pics_.master().set_imr(config.masterMask.value_or(pics_.dual() ? 0xB8 : 0xBC));
    if (pics_.dual()) pics_.slave().set_imr(config.slaveMask.value_or(0x8C));
    bios_.twoControllers = pics_.dual();
    bios_.monochrome = config.monochrome;
    if (config.monochrome) bios_.cursorStart = 11, bios_.cursorEnd = 12;
    bios_.timeOfDayAtStart = clock == ClockKind::real ? local_time_of_day() : 12 * 3600 * NS_PER_S;
    install_bios_handlers();
    colourVideo_.fill(0x0720);
    monoVideo_.fill(0x0720);
}

Machine::~Machine() {
    shutdown();
    if (currentMachine == this) currentMachine = nullptr;
}

void Machine::install_bios_handlers() {
    for (int v = 0; v < 256; ++v) vectors_[v] = &bios_iret;
    for (int v = 0x08; v <= 0x0F; ++v) vectors_[v] = &bios_master_eoi;
    for (int v = 0x70; v <= 0x77; ++v) vectors_[v] = &bios_slave_eoi;
    if (pics_.dual()) vectors_[0x71] = &bios_irq9_redirect;
}

IrqLine Machine::bus_irq_line(int busLine) {
    if (busLine <= 0 || busLine > 15) return IrqLine{};
    return IrqLine(&pics_, pics_.bus_line_to_irq(busLine));
}

void Machine::set_frontend(std::unique_ptr<Frontend> frontend) {
    if (frontend_) frontend_->stop();
    frontend_ = std::move(frontend);
    if (frontend_) frontend_->start(*this);
}

void Machine::remove_input_source(InputSource* source) {
    inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), source), inputs_.end());
}

MachinePart* Machine::own(std::unique_ptr<MachinePart> part) {
    parts_.push_back(std::move(part));
    return parts_.back().get();
}

Nanos Machine::wall_now() const { return monotonic_now() - hostEpoch_; }

Nanos Machine::next_event() const {
    Nanos next = scheduler_.next_due();
    if (frontend_) next = std::min(next, frontend_->next_due());
    return next;
}

void Machine::set_interrupts_enabled(bool enabled) {
    interruptFlag_ = enabled;
    if (enabled) deliver_interrupts();
}

void Machine::spend_and_sync() {
    if (clockKind_ == ClockKind::real) pace();
    sync();
}

void Machine::flush_output(bool ordered) {
    if (outputFlush_ == nullptr) return;
    const bool ending = gEndRequest != 0;
    outputFlush_(ordered);
    // Found gone now: the program ends here, where it may not come back to a platform call.
    if (!ending && gEndRequest != 0) end_by_signal(gEndRequest);
}

void Machine::request_end(int sig) {
    if (gEndRequest == 0) gEndRequest = sig;
    if (currentMachine != nullptr) currentMachine->wakeup_.notify();
}

int Machine::ending_signal() { return gEndRequest; }

void Machine::end_by_signal(int sig) {
    // What the ending runs (the program's rescue routine, the parts' shutdown) makes platform
    // calls of its own; they must not start the ending again.
    static bool underWay = false;
    if (underWay) return;
    underWay = true;
    if (frontend_) frontend_->end_by_signal(sig);
    shutdown();
    std::fflush(nullptr);
    std::_Exit(128 + sig);
}

void Machine::sync() {
    if (syncing_ || shutDown_) return;
    if (const int sig = gEndRequest; sig != 0) end_by_signal(sig);
    syncing_ = true;
    quietUntil_ = NO_QUIET;
    if (clockKind_ == ClockKind::virtual_ && now_ > config_.limit) {
        syncing_ = false;
        power_off("the time limit of the script has passed");
    }
    scheduler_.set_now(std::max(scheduler_.now(), now_));
    // A device or script event coming due is no activity by itself: a program sees a device
    // only through an interrupt or a port (both activity), and an idle jump stops short of the
    // next event anyway (idle_for_turns). So a card's clock ticking through a polling loop does
    // not keep it from idling, in virtual time as in real time; in virtual time the poll that
    // takes the event does not jump (the next one may).
    if (clockKind_ == ClockKind::virtual_ && next_event() <= now_) idle_.event_ran();
    if (frontend_) frontend_->poll(now_);
    for (InputSource* source : inputs_) source->drain(now_);
    scheduler_.run_due(now_);
    syncing_ = false;
    // The handlers' first call syncs again (the quiet time is still NO_QUIET) and finds it.
    deliver_interrupts();
    find_quiet_time();
}

void Machine::find_quiet_time() {
    if (clockKind_ != ClockKind::virtual_ || shutDown_) return;
    quietUntil_ =
        interruptFlag_ && pics_.pending() ? NO_QUIET : std::min(next_event(), config_.limit + 1);
}

void Machine::key_taken(void* self) { static_cast<Machine*>(self)->quietUntil_ = NO_QUIET; }

void Machine::interrupts_changed(void* self) {
    static_cast<Machine*>(self)->quietUntil_ = NO_QUIET;
}

void Machine::timer_armed(void* self, Nanos due) {
    auto* machine = static_cast<Machine*>(self);
    machine->quietUntil_ = std::min(machine->quietUntil_, due);
}

void Machine::deliver_interrupts() {
    while (interruptFlag_ && interruptDepth_ < MAX_INTERRUPT_DEPTH && pics_.pending()) {
        const int vector = pics_.acknowledge();
        if (vector < 0) return;
        interruptFlag_ = false;  // interrupt entry clears IF; IRET brings the old flags back
        idle_.activity();
        ++interruptsTaken_;
        ++interruptDepth_;
        vectors_[static_cast<std::size_t>(vector)]();
        --interruptDepth_;
        interruptFlag_ = true;
    }
}

void Machine::idle_until(Nanos deadline) {
    sync();
    const Nanos target = std::min(deadline, next_event());
    if (clockKind_ == ClockKind::virtual_ && target == NEVER)
        power_off("nothing is left to happen: the script has ended and no device is busy");
    // Nothing is due before the target: the move a polling loop's idle jump makes. In real
    // time a target within reach is taken at once, so a key read waiting through an echo's
    // bytes has it done when the input came, not one host wake-up, and its lateness, at each.
    rest_until(target);
}

void Machine::wait_for_key() {
    while (bios_.keyboard.empty()) {
        if (clockKind_ == ClockKind::virtual_ && frontend_ && frontend_->exhausted())
            power_off("the script has ended and the program waits for a key");
        end_if_keys_ended();
        idle_until(NEVER);
    }
}

void Machine::end_if_keys_ended() {
    if (!bios_.keyboard.empty() || !frontend_ || !frontend_->keys_ended()) return;
    request_end(SIGHUP);
    end_by_signal(gEndRequest);
}

void Machine::end_if_script_over(const char* why) {
    if (bios_.keyboard.empty() && frontend_ && frontend_->exhausted()) power_off(why);
}

void Machine::ticks_read(std::uint32_t ticks) {
    if (ticks == lastTicks_) {
        saw_nothing_new(IdleDetector::Look::ticks);
    } else {
        lastTicks_ = ticks;
        idle_.activity();
    }
}

void Machine::idle_for_turns(Nanos turn) {
    // Nothing is due before `until`; every turn of the loop that ends before it would find
    // what this one found.
    Nanos until = std::min(next_event(), next_tick_at(now_, bios_.timeOfDayAtStart));
    if (clockKind_ == ClockKind::virtual_) {
        until = std::min(until, config_.limit + 1);
        if (frontend_ && frontend_->exhausted())
            until = std::min(until, lastActivity_ + QUIET_POWER_OFF + 1);
        const Nanos turns = (until - 1 - now_) / turn;
        if (turns <= 0) return;
        now_ += turns * turn;
        idle_.skipped(turns * turn);
        return;
    }
    rest_until(until);
}

void Machine::rest_until(Nanos until) {
    if (clockKind_ == ClockKind::virtual_) {
        now_ = std::max(now_, until);
        sync();
        return;
    }
    // Real time: events within reach (the pacing lead ahead of the wall clock, or a host
    // source's horizon) are taken at once, as a running program takes them, so a loop waiting
    // through many small device events (a card's clock) wakes the host about once per lead
    // rather than once per event. A later one is slept for. Host input ends the sleep at once.
    catch_up();
    if (until > now_) {
        if (until <= reach(wall_now()).limit || !wait_to_reach(until)) {
            now_ = std::max(now_, before_host_input(until));
        } else {
            catch_up(until);  // woken early by the host: the wall clock's time
        }
    }
    sync();
}

unsigned Machine::read_until(std::uint16_t port, std::uint8_t mask, std::uint8_t want,
                             unsigned maxReads, std::uint8_t* last) {
    std::uint8_t value = PortBus::UNCLAIMED_READ;
    unsigned reads = 0;
    while (reads < maxReads) {
        spend(PORT_ACCESS_COST);
        value = bus_.read(port);
        ++reads;
        if ((value & mask) == want) break;
        // Every read that ends before the quiet time runs out would skip its sync (see
        // spend_looking) and find the same value.
        if (now_ < quietUntil_ && bus_.read_has_no_effect(port)) {
            const Nanos same = (quietUntil_ - 1 - now_) / PORT_ACCESS_COST;
            const auto skipped =
                static_cast<unsigned>(std::min<Nanos>(same, static_cast<Nanos>(maxReads - reads)));
            now_ += static_cast<Nanos>(skipped) * PORT_ACCESS_COST;
            reads += skipped;
            if (scheduler_.now() < now_) scheduler_.set_now(now_);
        }
    }
    if (last) *last = value;
    return reads;
}

void Machine::halt() {
    spend(CPU_HALT_COST);  // an interrupt already waiting is taken here, before the HLT
    if (!interruptFlag_) power_off("the program halted the CPU with interrupts disabled");
    const std::uint64_t taken = interruptsTaken_;
    const std::uint64_t keys = bios_.keyboard.arrivals();
    const Nanos tick = next_tick_at(now_, bios_.timeOfDayAtStart);
    while (interruptsTaken_ == taken && bios_.keyboard.arrivals() == keys && now_ < tick) {
        if (clockKind_ == ClockKind::virtual_ && now_ - lastActivity_ > QUIET_POWER_OFF)
            end_if_script_over("the script has ended and the program halts on a quiet machine");
        rest_until(std::min(next_event(), tick));
    }
}

std::uint16_t* Machine::video_memory(std::uint16_t segment) {
    videoUsed_ = true;
    return segment == 0xB000 ? monoVideo_.data() : colourVideo_.data();
}

const std::array<std::uint16_t, 2000>& Machine::shown_screen() const {
    return config_.monochrome ? monoVideo_ : colourVideo_;
}

void Machine::power_off(const std::string& why) {
    flush_output();
    std::fprintf(stderr, "vantor: power off at %.3f ms: %s\n",
                 static_cast<double>(now_) / NS_PER_MS, why.c_str());
    std::fflush(nullptr);
    shutdown();
    std::_Exit(3);
}

void Machine::shutdown() {
    if (shutDown_) return;
    flush_output();
    shutDown_ = true;
    quietUntil_ = NO_QUIET;
    for (auto& part : parts_) part->shutdown();
    if (frontend_) frontend_->stop();
    std::fflush(nullptr);
}

}  // namespace vantor
