#include "screen/key_decoder.h"

#include <array>
#include <vector>

#include "pc/cp437.h"
#include "screen/bios_keys.h"

namespace vantor {

namespace {

constexpr std::uint8_t ESC = 0x1B;
// No terminal sends a longer key sequence; anything longer is noise and is thrown away.
constexpr std::size_t MAX_SEQUENCE = 32;

std::uint16_t word(int scan, int ascii) {
    return keys::word(static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(ascii));
}

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
Modifiers modifiers_from(int parameter) {
    Modifiers m;
    if (parameter < 2) return m;
    const int bits = parameter - 1;
    m.shift = (bits & 1) != 0;
    m.alt = (bits & 2) != 0;
    m.ctrl = (bits & 4) != 0;
    return m;
}

// The BIOS gives Alt first, then Ctrl, then Shift when several are held with a function key.
std::uint16_t function_key_with(int n, Modifiers m) {
    if (m.alt) return alt_function_key(n);
    if (m.ctrl) return ctrl_function_key(n);
    if (m.shift) return shift_function_key(n);
    return keys::function_key(n);
}

std::vector<int> parameters_of(std::string_view body) {
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            if (value < 10000) value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            numbers.push_back(any ? value : 0);
            value = 0;
            any = false;
        } else {
            return {};  // private markers (<, =, >, ?) belong to reports, not keys
        }
    }
    if (any || !numbers.empty()) numbers.push_back(any ? value : 0);
    return numbers;
}

// Keys whose sequence ends in a letter, the same after CSI and SS3 (vt100 cursor-key mode).
std::uint16_t letter_key(char final, Modifiers m) {
    switch (final) {
    case 'A': return keys::UP;
    case 'B': return keys::DOWN;
    case 'C': return keys::RIGHT;
    case 'D': return keys::LEFT;
    case 'E': return KEY_KP_5;
    case 'H': return keys::HOME;
    case 'F': return keys::END;
    case 'P': return function_key_with(1, m);
    case 'Q': return function_key_with(2, m);
    case 'R': return function_key_with(3, m);
    case 'S': return function_key_with(4, m);
    default: return 0;
    }
}

// CSI n ~ (vt220, xterm, linux console, rxvt).
std::uint16_t tilde_key(int n, Modifiers m) {
    switch (n) {
    case 1:
    case 7: return keys::HOME;
    case 2: return keys::INS;
    case 3: return keys::DEL;
    case 4:
    case 8: return keys::END;
    case 5: return keys::PGUP;
    case 6: return keys::PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key_with(n - 10, m);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key_with(n - 11, m);
    case 23: return KEY_F11;
    case 24: return KEY_F12;
    default: return 0;
    }
}

// SS3 keys of the application keypad, as a terminal sends them in keypad-transmit mode.
std::uint16_t keypad_key(char final) {
    switch (final) {
    case 'k': return keys::KP_PLUS;
    case 'm': return keys::KP_MINUS;
    case 'j': return KEY_KP_STAR;
    case 'o': return KEY_KP_SLASH;
    case 'M': return keys::ENTER;
    case 'n': return 0x532E;
    default: break;
    }
    // p-y are the digits 0-9: with Num Lock the keypad gives the digit and the keypad key's
    // own scan code.
    static constexpr std::array<std::uint8_t, 10> DIGIT_SCAN = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                                0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (final >= 'p' && final <= 'y') return word(DIGIT_SCAN[final - 'p'], '0' + (final - 'p'));
    return 0;
}

std::uint16_t decode_csi(std::string_view body, char final) {
    if (body == "[" && final >= 'A' && final <= 'E')
        return keys::function_key(final - 'A' + 1);  // linux F1-F5
    const std::vector<int> p = parameters_of(body);
    const Modifiers m = modifiers_from(p.size() >= 2 ? p[1] : 0);
    if (final == '~') return p.empty() ? 0 : tilde_key(p[0], m);
    if (final == 'Z') return KEY_SHIFT_TAB;
    return letter_key(final, m);
}

std::uint16_t decode_ss3(std::string_view body, char final) {
    // Old xterms put the modifier straight after SS3 ("ESC O 2 P" for Shift-F1).
    const std::vector<int> p = parameters_of(body);
    const Modifiers m = modifiers_from(p.empty() ? 0 : p.back());
    if (const std::uint16_t key = letter_key(final, m)) return key;
    return keypad_key(final);
}

char32_t utf8_code_point(std::string_view bytes) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    char32_t cp = bytes.size() == 2   ? (lead & 0x1F)
                  : bytes.size() == 3 ? (lead & 0x0F)
                                      : (lead & 0x07);
    for (std::size_t i = 1; i < bytes.size(); ++i)
        cp = (cp << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
    return cp;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Nanos now) {
    for (char c : bytes) {
        if (!pending_.empty() && now >= deadline()) expire(now);
        feed_byte(static_cast<std::uint8_t>(c), now);
    }
}

void KeyDecoder::expire(Nanos now) {
    if (pending_.empty() || now < deadline()) return;
    if (utf8Needed_ == 0) flush_pending_as_keys();
    pending_.clear();
    utf8Needed_ = 0;
}

Nanos KeyDecoder::deadline() const { return pending_.empty() ? NEVER : pendingSince_ + ESC_DELAY; }

void KeyDecoder::emit(std::uint16_t keyWord) {
    if (keyWord != 0 && keys_.size() < MAX_WAITING) keys_.push_back(keyWord);
}

// What the bytes of a sequence cut short by the delay were: ESC alone is the Esc key, and
// ESC [ and ESC O are Alt with that key; a longer piece of a sequence is dropped, since typing
// it by hand within the delay is not something users do.
void KeyDecoder::flush_pending_as_keys() {
    if (pending_ == "\x1b")
        emit(keys::ESC);
    else if (pending_ == "\x1b[")
        emit(0x1A00);  // Alt-[
    else if (pending_ == "\x1bO")
        emit(alt_key_word('o'));
}

void KeyDecoder::feed_byte(std::uint8_t byte, Nanos now) {
    if (discarding_) {
        if (byte >= 0x20 && byte <= 0x3F) return;
        discarding_ = false;
        if (byte >= 0x40 && byte <= 0x7E) return;  // its final byte
    }
    if (utf8Needed_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            pending_ += static_cast<char>(byte);
            pendingSince_ = now;
            if (--utf8Needed_ == 0) finish_utf8();
            return;
        }
        pending_.clear();  // a broken character: drop it, and take this byte afresh
        utf8Needed_ = 0;
    }

    if (!pending_.empty()) {
        // Inside an escape sequence.
        if (pending_.size() == 1) {
            if (byte == '[' || byte == 'O') {
                pending_ += static_cast<char>(byte);
                pendingSince_ = now;
                return;
            }
            pending_.clear();
            if (byte == ESC) {
                emit(keys::ESC);  // Esc pressed twice: the first is a key of its own
                pending_ = "\x1b";
                pendingSince_ = now;
                return;
            }
            if (const std::uint16_t alt = alt_key_word(byte)) {
                emit(alt);  // terminals send Alt-x as ESC x
                return;
            }
            emit(keys::ESC);
            // the byte follows as a key of its own (below)
        } else if (pending_ == "\x1b[" && byte == '[') {
            pending_ += '[';  // the linux console's F1-F5 are ESC [ [ A-E
            pendingSince_ = now;
            return;
        } else if (byte >= 0x20 && byte <= 0x3F) {
            // parameter and intermediate bytes
            pending_ += static_cast<char>(byte);
            pendingSince_ = now;
            if (pending_.size() > MAX_SEQUENCE) {
                pending_.clear();
                discarding_ = true;
            }
            return;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            const std::string_view body = std::string_view(pending_).substr(2);
            const bool csi = pending_[1] == '[';
            emit(csi ? decode_csi(body, static_cast<char>(byte))
                     : decode_ss3(body, static_cast<char>(byte)));
            pending_.clear();
            return;
        } else {
            pending_.clear();  // a control byte cuts the sequence short; it counts on its own
        }
    }

    if (byte == ESC) {
        pending_ = "\x1b";
        pendingSince_ = now;
    } else if (byte < 0x80) {
        emit(terminal_key_word(byte));
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        pending_ = static_cast<char>(byte);
        pendingSince_ = now;
        utf8Needed_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    }
}

void KeyDecoder::finish_utf8() {
    // A character typed that is not on the US keyboard: if code page 437 has it, it arrives
    // as typed with Alt and the keypad (scan code 0).
    const int code = unicode_to_cp437(utf8_code_point(pending_));
    if (code >= 0x80)
        emit(word(0, code));
    else
        ++refused_;  // a PC could not have typed it: the front end rings the bell
    pending_.clear();
}

}  // namespace vantor
