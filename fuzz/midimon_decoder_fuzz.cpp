// The monitor's decoder on any byte string from MIDI IN: every text it gives fits its buffer,
// is one short line of plain characters, and the decoder's state stays one it can be in.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "decoder.h"

namespace {

// The longest line (the controller line) is 64 characters; nothing longer may come out,
// whatever the data bytes hold.
constexpr int LONGEST_LINE = 64;

void fail(const char* what, std::uint8_t byte) {
    std::fprintf(stderr, "midimon decoder: %s (after byte %02X)\n", what, byte);
    abort();
}

void check_state(const MidiDecoder& d, std::uint8_t byte) {
    if (d.needed > 2) fail("needs more than two data bytes", byte);
    if (d.needed == 0 && d.count != 0) fail("collects data with no status", byte);
    if (d.needed != 0) {
        if (d.count < 1 || d.count > d.needed) fail("count outside 1..needed", byte);
        if (d.message[0] < 0x80 || d.message[0] == 0xF0 || d.message[0] >= 0xF4)
            fail("keeps a status that takes no data", byte);
        const std::uint8_t s = d.message[0];
        const int takes = (s >= 0xC0 && s <= 0xDF) || s == 0xF1 || s == 0xF3 ? 1 : 2;
        if (d.needed != takes) fail("data count does not belong to the kept status", byte);
        for (int i = 1; i < d.count; ++i)
            if (d.message[i] >= 0x80) fail("holds a status byte as data", byte);
    }
}

void check_text(const char (&text)[DECODER_TEXT_SIZE], int length, std::uint8_t byte) {
    if (length < 0 || length >= DECODER_TEXT_SIZE) fail("length outside the buffer", byte);
    if (static_cast<int>(std::strlen(text)) != length) fail("length is not the text's", byte);
    int column = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            column = 0;
            continue;
        }
        if (c < 0x20 || c > 0x7E) fail("control or non-ASCII character in the text", byte);
        if (++column > LONGEST_LINE) fail("line longer than the controller line", byte);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiDecoder decoder;
    // What the flag must be: set by F0, cleared by F7 and by every other status byte that is
    // not real time (a dump cut short ends there); data and real-time bytes leave it.
    bool sysex = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        char text[DECODER_TEXT_SIZE];
        std::memset(text, 'x', sizeof text);
        // A data byte that is the last one its kept status waits for completes a message,
        // which always gets a line of its own.
        const bool completes = byte < 0x80 && !decoder.inSysex && decoder.needed != 0 &&
                               decoder.count == decoder.needed;
        const int length = decode_byte(decoder, byte, text);
        if (completes && (length == 0 || text[length - 1] != '\n'))
            fail("a whole message without its line", byte);
        check_text(text, length, byte);
        check_state(decoder, byte);
        const bool endsSysex = sysex && byte >= 0x80 && byte < 0xF8;
        if (endsSysex && (length == 0 || text[0] != '\n'))
            fail("System Exclusive cut short without closing its line", byte);
        if (byte >= 0x80 && byte < 0xF8) sysex = byte == 0xF0;
        if (decoder.inSysex != sysex) fail("System Exclusive flag wrong after this byte", byte);
        // Inside System Exclusive every data byte shows as its two hex digits.
        if (sysex && byte < 0x80) {
            char expected[8];
            std::snprintf(expected, sizeof expected, "%02X  ", byte);
            if (std::strcmp(text, expected) != 0)
                fail("System Exclusive data not shown as hex", byte);
        }
    }
    return 0;
}
