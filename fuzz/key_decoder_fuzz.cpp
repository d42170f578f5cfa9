// The terminal key decoder on any bytes a terminal could send, at any spacing: every key word
// it gives is one a PC/AT keyboard gives through INT 16h, the queue stays bounded, pending
// bytes are always decided by their deadline, and plain ASCII typing comes out one key per
// byte, however the bytes were split into reads.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/keycodes.h"
#include "screen/bios_keys.h"
#include "screen/key_decoder.h"

using namespace vantor;

namespace {

[[noreturn]] void fail(const char* what, std::uint16_t word) {
    std::fprintf(stderr, "key decoder: %s (key word %04X)\n", what, word);
    abort();
}

// Scan codes of the main keyboard's letter keys, as the US layout has them.
bool letter_scan(int scan) {
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
           (scan >= 0x2C && scan <= 0x32);
}

// A key word INT 16h function 0 can return on a US PC/AT keyboard (and the enhanced
// keyboard's F11 and F12).
bool valid_key_word(std::uint16_t word) {
    const int scan = word >> 8;
    const int ascii = word & 0xFF;
    if (scan == 0) return ascii >= 0x80;  // typed as Alt and the keypad digits
    if (ascii == 0) {
        // Extended keys: Shift-Tab, Alt with a letter or [, F1-F10 in their four forms, the
        // cursor block, Alt with the top row, F11, F12.
        return scan == 0x0F || letter_scan(scan) || scan == 0x1A ||
               (scan >= 0x3B && scan <= 0x44) ||
               (scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E) ||
               (scan >= 0x54 && scan <= 0x71) || (scan >= 0x78 && scan <= 0x83) || scan == 0x85 ||
               scan == 0x86;
    }
    if (ascii >= 0x80) return false;
    if (ascii >= 0x01 && ascii <= 0x1A && letter_scan(scan)) {
        // Ctrl with a letter: the letter's own key.
        const auto letter = keys::for_char(static_cast<char>('a' + ascii - 1));
        return letter && (*letter >> 8) == scan;
    }
    // The keypad's own keys with their characters.
    if (word == keys::KP_PLUS || word == keys::KP_MINUS || word == KEY_KP_STAR ||
        word == KEY_KP_SLASH || word == 0x532E)
        return true;
    if (ascii >= '0' && ascii <= '9' && scan >= 0x47 && scan <= 0x52) return true;
    // Everything else is a character key as typed.
    const auto key = keys::for_char(static_cast<char>(ascii));
    return key && *key == word;
}

void take_keys(KeyDecoder& decoder, std::vector<std::uint16_t>& out) {
    if (decoder.waiting() > KeyDecoder::MAX_WAITING) fail("queue past its bound", 0);
    while (decoder.has_key()) {
        const std::uint16_t word = decoder.front();
        if (!valid_key_word(word)) fail("no key gives this word", word);
        out.push_back(word);
        decoder.pop();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    KeyDecoder decoder;
    std::vector<std::uint16_t> keys;
    std::string all;
    Nanos now = 0;
    Nanos lastFed = 0;
    bool mayDrop = false;  // the queue may have been full during a read
    while (input.remaining_bytes() > 0) {
        const std::string chunk = input.ConsumeRandomLengthString(300);
        all += chunk;
        if (decoder.waiting() + chunk.size() > KeyDecoder::MAX_WAITING) mayDrop = true;
        decoder.feed(chunk, now);
        if (!chunk.empty()) lastFed = now;
        // Pending bytes wait for the rest of their sequence at most the delay after the last
        // byte came.
        const Nanos deadline = decoder.deadline();
        if (deadline != NEVER && deadline > lastFed + KeyDecoder::ESC_DELAY)
            fail("pending bytes decided late", 0);
        // A program that is busy takes no keys for a while, and the queue fills.
        if (input.ConsumeBool()) take_keys(decoder, keys);
        if (decoder.waiting() > KeyDecoder::MAX_WAITING) fail("queue past its bound", 0);
        now += input.ConsumeIntegralInRange<Nanos>(0, 2 * KeyDecoder::ESC_DELAY);
        if (input.ConsumeBool()) decoder.expire(now);
    }
    now = decoder.deadline() == NEVER ? now : decoder.deadline();
    decoder.expire(now);
    if (decoder.deadline() != NEVER) fail("bytes still pending after their deadline", 0);
    take_keys(decoder, keys);

    // Typing without escapes or non-ASCII bytes: one key per byte that has a key, in order,
    // whatever the reads and pauses were; when the queue was full, the keys that came are
    // still those typed, in order, with some left out.
    bool plain = true;
    for (char c : all) plain = plain && c != '\x1b' && static_cast<unsigned char>(c) < 0x80;
    if (plain) {
        std::vector<std::uint16_t> expected;
        for (char c : all) {
            const std::uint16_t word = terminal_key_word(static_cast<std::uint8_t>(c));
            if (word != 0) expected.push_back(word);
        }
        if (!mayDrop) {
            if (keys != expected) fail("plain typing lost keys, gave more or gave others", 0);
        } else {
            std::size_t k = 0;
            for (std::size_t e = 0; e < expected.size() && k < keys.size(); ++e)
                if (expected[e] == keys[k]) ++k;
            if (k != keys.size())
                fail("a full queue gave keys that were not typed, or out of order", 0);
            if (keys.size() < std::min<std::size_t>(expected.size(), KeyDecoder::MAX_WAITING))
                fail("a full queue kept fewer keys than it holds", 0);
        }
    }
    return 0;
}
