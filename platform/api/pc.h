// What a DOS program of the suite reaches the PC through: I/O ports, the CPU's interrupt flag,
// the interrupt vectors, the BIOS (keyboard, ticks, configuration, video) and text video memory.
// Every call first brings the emulated machine up to now (devices advance, pending interrupts
// are delivered) and costs the machine time the real call cost.
#pragma once
#include <cstdint>

// ---- I/O ports (IN/OUT) ------------------------------------------------------------------
std::uint8_t inp(std::uint16_t port);
void outp(std::uint16_t port, std::uint8_t value);
// A wait of status reads: reads `port` until a value whose `mask` bits equal `want`, at most
// `maxReads` times, exactly as a loop of inp() calls would (each read costs its bus cycle and
// lets interrupts in, so a time-out counted in reads keeps its length in machine time); a
// scripted run only gets there faster. Returns the number of reads made, `maxReads` when none
// matched; `*last` (when given) is the last value read.
unsigned inp_wait(std::uint16_t port, std::uint8_t mask, std::uint8_t want, unsigned maxReads,
                  std::uint8_t* last = nullptr);

// ---- CPU interrupt flag (CLI/STI, PUSHF/POPF) -----------------------------------------------
void cpu_cli();
void cpu_sti();
// The interrupt flag as PUSHF would save it; pass it back to cpu_restore() to return to it.
bool cpu_interrupts_enabled();
void cpu_restore(bool interruptsEnabled);
// HLT: waits until the next interrupt has been taken (its handler has run). The BIOS's timer
// tick (18.2 a second) and a key arriving end the wait too, as their interrupts do on the PC.
// A loop waiting for a flag that only an interrupt handler changes costs nothing this way.
// Interrupts must be enabled: with them disabled a PC would stop for good, and the machine
// powers off with a message instead.
void cpu_halt();

// ---- Interrupt vectors (INT 21h functions 35h and 25h) ------------------------------------------
// A handler runs on the program's thread with interrupts disabled, as after an x86 interrupt
// entry; returning from it is the IRET (the previous interrupt flag comes back).
using isr_t = void (*)();
isr_t dos_get_vector(std::uint8_t vector);
void dos_set_vector(std::uint8_t vector, isr_t handler);
// Pass control to another handler as if the interrupt had called it (a far JMP to the old
// vector at the top of a handler: it does its own end-of-interrupt and returns for both).
void cpu_chain(isr_t handler);

// ---- BIOS keyboard (INT 16h and the buffer in the BIOS data area) ------------------------------
// Key words: ASCII code in the low byte, scan code in the high byte.
std::uint16_t bios_key_read();              // waits for a key
bool bios_key_ready();                      // a key is waiting (does not take it)
std::uint16_t bios_key_peek();              // the waiting key, 0 when none (does not take it)
bool bios_key_push(std::uint16_t keyWord);  // false when the 16-word ring (15 keys) is full
void bios_key_flush();

// ---- BIOS time of day (INT 1Ah function 0) ----------------------------------------------------
// Ticks since midnight at 1193182/65536 a second; wraps to 0 at 0x1800B0.
std::uint32_t bios_ticks();
inline constexpr std::uint32_t BIOS_TICKS_PER_DAY = 0x1800B0;

// ---- BIOS system configuration (INT 15h function C0h) ---------------------------------------------
// Copies the configuration table (length word, model, submodel, revision, feature bytes 1-5)
// into `table` (at least 10 bytes); false is the carry flag set (function not supported).
bool bios_system_config(std::uint8_t* table, int size);

// ---- BIOS video (INT 10h) and text video memory -----------------------------------------------
std::uint8_t bios_video_mode();  // 3 on a colour display, 7 on a monochrome one
// The 80x25 text screen at a segment (0xB800 colour, 0xB000 monochrome) as 2000 cells of
// character (low byte) and attribute (high byte). Memory at the other adapter's segment
// exists but is not shown.
std::uint16_t* video_memory(std::uint16_t segment);
inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;
// Cursor position, 0-based row and column, and shape by its scan lines (start 0x20 hides it).
void bios_set_cursor(int row, int column);
void bios_get_cursor(int* row, int* column);
void bios_set_cursor_shape(std::uint8_t startLine, std::uint8_t endLine);
