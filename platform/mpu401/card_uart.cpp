// UART mode: data-port bytes go to MIDI OUT unchanged, except the VANTOR's own timer
// message, which the card takes for itself.
#include "mpu401/card_internal.h"

namespace vantor::mpu {

namespace {

bool continues_timer_message(const TimerMatch& m, std::uint8_t byte) {
    if (m.matched == 0) return false;
    if (m.matched < static_cast<int>(sizeof TIMER_MESSAGE_HEAD))
        return byte == TIMER_MESSAGE_HEAD[m.matched];
    if (m.matched < TIMER_MESSAGE_LENGTH - 1) return byte < 0x80;  // the three period bytes
    return byte == MIDI_SYSEX_END;
}

}  // namespace

void uart_data(CardState& s, std::uint8_t byte, Output& out) {
    TimerMatch& m = s.timerMatch;
    if (continues_timer_message(m, byte)) {
        m.bytes[static_cast<std::size_t>(m.matched++)] = byte;
        m.held.push_back(byte);
        if (m.matched == TIMER_MESSAGE_LENGTH) {
            s.uartTimerUs = m.bytes[6] + 128u * m.bytes[7] + 16384u * m.bytes[8];
            s.uartTimerChanged = true;
            // The message is the card's: what was held is dropped. An F0 that had to go out
            // alone before the host wrote the rest is closed, so that nothing on MIDI OUT
            // waits for the end of an exclusive that never comes.
            if (m.released) out.midi.push_back(MIDI_SYSEX_END);
            m = TimerMatch{};
        }
        return;
    }
    // Not the timer message after all: what was held goes out first, in order.
    out.midi.insert(out.midi.end(), m.held.begin(), m.held.end());
    m = TimerMatch{};
    if (byte == TIMER_MESSAGE_HEAD[0]) {
        m.matched = 1;
        m.bytes[0] = byte;
        m.held.push_back(byte);
        return;
    }
    out.midi.push_back(byte);
}

void card_timer_hold_expired(CardState& s, Output& out) {
    TimerMatch& m = s.timerMatch;
    // Only a lone F0 goes: the bytes after it already say it may be the timer message.
    if (m.matched != 1 || m.held.empty()) return;
    out.midi.insert(out.midi.end(), m.held.begin(), m.held.end());
    m.held.clear();
    m.released = true;  // the F0 is out; the rest is still held while it matches
}

}  // namespace vantor::mpu
