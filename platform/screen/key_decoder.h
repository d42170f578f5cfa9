// Turns the bytes a terminal sends for key presses into BIOS key words. Pure: bytes go in with
// the time they arrived, key words come out in order. A lone Esc is only known to be the Esc
// key when nothing follows it for a short while, so the decoder keeps it pending until
// `deadline()`; the caller calls `expire()` then.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "pc/time.h"

namespace vantor {

class KeyDecoder {
public:
    // Long enough for the rest of an escape sequence to follow over a slow link, short enough
    // that a user does not notice the Esc key waiting.
    static constexpr Nanos ESC_DELAY = 25 * NS_PER_MS;
    // A paste of thousands of characters must not grow without bound; a real keyboard beeps and
    // drops keys when the buffer is full, and so do we past this many waiting words.
    static constexpr std::size_t MAX_WAITING = 256;

    void feed(std::string_view bytes, Nanos now);
    void expire(Nanos now);
    // When the pending bytes must be decided without more input; NEVER when none are pending.
    [[nodiscard]] Nanos deadline() const;

    [[nodiscard]] bool has_key() const { return !keys_.empty(); }
    [[nodiscard]] std::uint16_t front() const { return keys_.front(); }
    void pop() { keys_.pop_front(); }
    [[nodiscard]] std::size_t waiting() const { return keys_.size(); }
    // Characters typed that code page 437 does not have, so no key could carry them.
    [[nodiscard]] std::size_t refused() const { return refused_; }

private:
    void feed_byte(std::uint8_t byte, Nanos now);
    void finish_utf8();
    void flush_pending_as_keys();
    void emit(std::uint16_t keyWord);

    std::deque<std::uint16_t> keys_;  // decoded, not yet taken
    std::string pending_;             // an escape sequence or UTF-8 character not yet complete
    Nanos pendingSince_ = 0;          // arrival of the last byte of pending_
    int utf8Needed_ = 0;              // continuation bytes still expected
    bool discarding_ = false;         // inside a sequence too long to be a key: skip to its end
    std::size_t refused_ = 0;
};

}  // namespace vantor
