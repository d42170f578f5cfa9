// mpudrv: byte-level access to one MPU-401-compatible card for the UART-mode programs.
// It resets the card, finds its interrupt line, hooks it, collects every byte the card
// delivers into a receive ring (and hands each one to a callback as it arrives), and writes
// commands and data bytes with status polling. It knows nothing of MIDI or of the card's
// modes: programs send 0x3F themselves through mpu_cmd.
//
// Each program links its own build (add_mpudrv in CMakeLists.txt): the ring size, and whether
// the extra-interrupt counter exists, are fixed per build.
//
// Results: -1 a wait ran out (each wait is at most 65535 reads of the status port),
// -2 mpu_init while installed, 0 from mpu_init: the card answered but no interrupt was seen.
#pragma once
#include <cstdint>

// Called with every byte the card delivers (0-255 in the low byte), from inside the interrupt
// handler with interrupts enabled but before the end-of-interrupt, or from inside mpu_cmd with
// interrupts disabled. It may call mpu_put.
using mpu_callback = void (*)(std::uint16_t byte);

// 2-7: the card answered and its IRQ was found and hooked (2 also for IRQ 9 on an AT). The
// line is the lowest one that was quiet before a reset, rose while the card's acknowledge
// waited and dropped when it was read: a line another device holds or pulses is passed over;
// 0: the card answered a reset but no IRQ was seen, nothing hooked; -1: no answer;
// -2: already installed, nothing done. The port pair is stored first (except for -2), so
// mpu_cmd and mpu_put reach that address whatever the result.
int mpu_init(std::uint16_t basePort);
// Resets the card twice, unhooks the handler and writes the interrupt mask back as it was.
// Does nothing when not installed.
void mpu_exit();
// 0 when the card acknowledged; for 0xA0-0xAF the answer byte 0-255; -1 on a time-out.
// Bytes the card delivers before the acknowledgement go to the ring and the callback.
int mpu_cmd(std::uint8_t command);
// 0 when written to the data port; -1 when the card never became ready (nothing written).
int mpu_put(std::uint8_t data);
// The oldest byte in the ring, 0-255; -1 when the ring is empty.
int mpu_get();
void mpu_set_callback(mpu_callback callback);
void mpu_null_callback(std::uint16_t byte);

// The size of this build's receive ring; it holds at most MPU_RING_BYTES - 1 bytes.
inline constexpr unsigned MPU_RING_BYTES = MPUDRV_RING_SIZE;
static_assert(MPU_RING_BYTES >= 2 && (MPU_RING_BYTES & (MPU_RING_BYTES - 1)) == 0,
              "the ring wraps with an AND, so its size must be a power of two");

#if MPUDRV_EXTRA_IRQS
// Interrupts taken on the card's line while the card had nothing waiting (another device
// sharing the line). The diagnostics read it and may set it to 0.
extern volatile std::uint16_t mpu_extra_irqs;
#endif
