/*
 * Links the driver's ring, the decoder and the console; decoding state lives in the caller's
 * decoder between calls.
 */
#include "monitor.h"

#include <cstdint>

#include "api/console.h"
#include "mpudrv/mpudrv.h"

int monitor_step(MidiDecoder& decoder) {
    const int byte = mpu_get();
    if (byte < 0) return -1;
    char text[DECODER_TEXT_SIZE];
    if (decode_byte(decoder, static_cast<std::uint8_t>(byte), text) > 0) con_puts(text);
    return byte;
}
