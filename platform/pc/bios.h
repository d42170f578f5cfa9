// BIOS state: the keyboard buffer of the BIOS data area, the time-of-day count, the system
// configuration table and the video mode and cursor.
#pragma once
#include <array>
#include <cstdint>

#include "pc/time.h"

namespace vantor {

// The keyboard ring at 0040:001E: 16 words between head and tail, so 15 keys fit.
class KeyboardBuffer {
public:
    static constexpr int SLOTS = 16;
    bool push(std::uint16_t keyWord);
    [[nodiscard]] bool empty() const { return head_ == tail_; }
    [[nodiscard]] bool full() const { return (tail_ + 1) % SLOTS == head_; }
    [[nodiscard]] std::uint16_t peek() const { return empty() ? 0 : slots_[head_]; }
    std::uint16_t pop();  // 0 when empty
    void flush() {
        head_ = tail_;
        taken();
    }
    [[nodiscard]] int count() const { return (tail_ - head_ + SLOTS) % SLOTS; }
    // Keys put in so far: each one is a keyboard interrupt on the PC, which ends a HLT.
    [[nodiscard]] std::uint64_t arrivals() const { return arrivals_; }
    // Called after a key is taken or the buffer flushed: there is room for keys again.
    void on_take(void (*notify)(void*), void* context) {
        notify_ = notify;
        notifyContext_ = context;
    }

private:
    void taken() {
        if (notify_) notify_(notifyContext_);
    }
    std::array<std::uint16_t, SLOTS> slots_{};
    int head_ = 0;
    int tail_ = 0;
    std::uint64_t arrivals_ = 0;
    void (*notify_)(void*) = nullptr;
    void* notifyContext_ = nullptr;
};

// Ticks since midnight for a machine time, given the time of day the machine started at:
// 1193182/65536 ticks a second, wrapping at BIOS_TICKS_PER_DAY.
std::uint32_t ticks_at(Nanos machineTime, Nanos startOfDayOffset);
// The first machine time after `machineTime` at which the tick count changes (the timer's
// interrupt).
Nanos next_tick_at(Nanos machineTime, Nanos startOfDayOffset);

struct Bios {
    KeyboardBuffer keyboard;
    Nanos timeOfDayAtStart = 0;  // machine time 0 is this far past midnight
    bool twoControllers = true;
    bool monochrome = false;
    int cursorRow = 0;
    int cursorColumn = 0;
    std::uint8_t cursorStart = 6;  // colour adapters' normal underline cursor
    std::uint8_t cursorEnd = 7;

    // INT 15h C0h: the AT's table (model 0xFC) with feature byte 1 bit 6 when a second 8259
    // is present; the XT (model 0xFE) does not support the call.
    bool system_config(std::uint8_t* table, int size) const;
    [[nodiscard]] std::uint8_t video_mode() const { return monochrome ? 7 : 3; }
};

}  // namespace vantor
