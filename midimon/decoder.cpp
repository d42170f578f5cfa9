#include "decoder.h"

#include <cstdio>
#include <cstring>

namespace {

// 14 columns: the widest of the two blinking texts, so a blank covers either.
constexpr const char* BLINK_BLANK = "              \r";

int put_text(char (&text)[DECODER_TEXT_SIZE], const char* literal) {
    const int length = static_cast<int>(std::strlen(literal));
    std::memcpy(text, literal, static_cast<std::size_t>(length) + 1);
    return length;
}

int format_message(const MidiDecoder& d, char (&text)[DECODER_TEXT_SIZE]) {
    const std::uint8_t status = d.message[0];
    const int d1 = d.message[1];
    const int d2 = d.message[2];
    const int channel = (status & 0x0F) + 1;  // users count channels from 1
    switch (status >> 4) {
    case 0x8:
        return std::snprintf(text, sizeof text,
                             "Note Off           Channel %2d    Note     %3d    Velocity %3d\n",
                             channel, d1, d2);
    case 0x9:  // velocity 0 stays a Note On: the monitor shows what came, not what it means
        return std::snprintf(text, sizeof text,
                             "Note On            Channel %2d    Note     %3d    Velocity %3d\n",
                             channel, d1, d2);
    case 0xA:
        return std::snprintf(text, sizeof text,
                             "Poly Aftertouch    Channel %2d    Note     %3d    Pressure %3d\n",
                             channel, d1, d2);
    case 0xB:
        return std::snprintf(text, sizeof text,
                             "Controller         Channel %2d    Type     %3d    Value    %3d\n",
                             channel, d1, d2);
    case 0xC:
        return std::snprintf(text, sizeof text, "Program            Channel %2d    Number   %3d\n",
                             channel, d1);
    case 0xD:
        return std::snprintf(text, sizeof text, "Mono Aftertouch    Channel %2d    Pressure %3d\n",
                             channel, d1);
    case 0xE:  // 14 bits, least significant 7 first, centred on 0
        return std::snprintf(text, sizeof text, "Pitch Bend         Channel %2d    Amount %5d\n",
                             channel, d2 * 128 + d1 - 8192);
    default: break;
    }
    switch (status) {
    case 0xF1:
        return std::snprintf(text, sizeof text, "MIDI time code, Type %d, Data %2X\n", d1 >> 4,
                             d1 & 0x0F);
    case 0xF2:
        return std::snprintf(text, sizeof text, "Song position pointer at %d beats\n",
                             d2 * 128 + d1);
    case 0xF3: return std::snprintf(text, sizeof text, "Song select, number %d\n", d1);
    default: return 0;  // no other status is ever kept
    }
}

void keep_status(MidiDecoder& d, std::uint8_t status, std::uint8_t needed) {
    d.message[0] = status;
    d.count = 1;
    d.needed = needed;
}

int decode_data(MidiDecoder& d, std::uint8_t byte, char (&text)[DECODER_TEXT_SIZE]) {
    if (d.inSysex) return std::snprintf(text, sizeof text, "%02X  ", byte);
    if (d.needed == 0) return 0;  // data before any status means nothing
    d.message[d.count] = byte;
    ++d.count;
    if (d.count <= d.needed) return 0;
    // The status stays: further data bytes form further messages (running status).
    d.count = static_cast<std::uint8_t>(d.count - d.needed);
    return format_message(d, text);
}

int decode_system(MidiDecoder& d, std::uint8_t byte, char (&text)[DECODER_TEXT_SIZE]) {
    switch (byte) {
    case 0xF0: d.inSysex = true; return put_text(text, "System Exclusive\n");
    case 0xF1:
    case 0xF3: keep_status(d, byte, 1); return 0;
    case 0xF2: keep_status(d, byte, 2); return 0;
    case 0xF7: d.inSysex = false; return put_text(text, "\nEnd of Exclusive\n");
    case 0xF8:
        // A carriage return only: the text blinks in place at the start of the line.
        d.clockShown = !d.clockShown;
        return put_text(text, d.clockShown ? "MIDI CLOCK    \r" : BLINK_BLANK);
    case 0xFA: return put_text(text, "MIDI Start    \n");
    case 0xFB: return put_text(text, "MIDI Continue \n");
    case 0xFC: return put_text(text, "MIDI Stop     \n");
    case 0xFE:
        d.sensingShown = !d.sensingShown;
        return put_text(text, d.sensingShown ? "ACTIVE SENSING\r" : BLINK_BLANK);
    default:  // 0xF4, 0xF5, 0xF6, 0xF9, 0xFD, 0xFF: undefined or not worth a line
        return 0;
    }
}

int decode_status(MidiDecoder& d, std::uint8_t byte, char (&text)[DECODER_TEXT_SIZE]) {
    if (byte < 0xF0) {
        keep_status(d, byte, (byte >= 0xC0 && byte <= 0xDF) ? 1 : 2);
        return 0;
    }
    return decode_system(d, byte, text);
}

}  // namespace

int decode_byte(MidiDecoder& decoder, std::uint8_t byte, char (&text)[DECODER_TEXT_SIZE]) {
    text[0] = '\0';
    if (byte < 0x80) return decode_data(decoder, byte, text);
    // Any status but real time (and F7, which ends it itself) ends a System Exclusive cut
    // short, as MIDI says: the hex line is closed and the new message shown as usual.
    if (decoder.inSysex && byte < 0xF8 && byte != 0xF7) {
        decoder.inSysex = false;
        char rest[DECODER_TEXT_SIZE];
        rest[0] = '\0';
        (void)decode_status(decoder, byte, rest);
        return std::snprintf(text, sizeof text, "\n%s", rest);
    }
    return decode_status(decoder, byte, text);
}
