// The program-facing PC operations of api/pc.h over the current machine.
#include <algorithm>

#include "api/pc.h"
#include "machine/machine.h"

using vantor::BIOS_CALL_COST;
using vantor::Machine;
using vantor::PORT_ACCESS_COST;

namespace {
// There is no null check: the pointer starts null and is set only while a Machine exists, so one
// must be built before any call below.
Machine& machine() { return *Machine::current(); }
}  // namespace

std::uint8_t inp(std::uint16_t port) {
    Machine& m = machine();
    // Time is charged before the read, so the port answers as the devices stand once the access is
    // over, with what fell due by then already run.
    m.spend(PORT_ACCESS_COST);
    return m.bus().read(port);
}

unsigned inp_wait(std::uint16_t port, std::uint8_t mask, std::uint8_t want, unsigned maxReads,
                  std::uint8_t* last) {
    return machine().read_until(port, mask, want, maxReads, last);
}

void outp(std::uint16_t port, std::uint8_t value) {
    Machine& m = machine();
    m.spend(PORT_ACCESS_COST);
    m.bus().write(port, value);
    m.spend(0);  // a write may raise a line (an EOI can let the next request through)
}

void cpu_cli() { machine().set_interrupts_enabled(false); }

void cpu_sti() { machine().set_interrupts_enabled(true); }

bool cpu_interrupts_enabled() { return machine().interrupts_enabled(); }

// Takes what cpu_interrupts_enabled() gave before a cpu_cli(), so a section nested inside another
// leaves interrupts off when it ends.
void cpu_restore(bool interruptsEnabled) { machine().set_interrupts_enabled(interruptsEnabled); }

void cpu_halt() { machine().halt(); }

isr_t dos_get_vector(std::uint8_t vector) {
    Machine& m = machine();
    m.spend(vantor::DOS_CALL_COST);
    return m.vector(vector);
}

void dos_set_vector(std::uint8_t vector, isr_t handler) {
    Machine& m = machine();
    // An interrupt delivered while this time is spent still goes through the old handler, as the
    // table changes only afterwards.
    m.spend(vantor::DOS_CALL_COST);
    m.set_vector(vector, handler);
}

void cpu_chain(isr_t handler) {
    // The vector table starts out null, so a handler saved from an unset vector can be chained
    // without a test by the caller.
    if (handler) handler();
}

std::uint16_t bios_key_read() {
    Machine& m = machine();
    m.spend(BIOS_CALL_COST);
    m.wait_for_key();
    return m.bios().keyboard.pop();
}

bool bios_key_ready() {
    Machine& m = machine();
    // spend() would report activity to the idle detector on every poll, and a loop waiting for a
    // key would never count as idle.
    m.spend_looking(BIOS_CALL_COST);
    if (!m.bios().keyboard.empty()) return true;
    m.key_poll_missed();
    return false;
}

std::uint16_t bios_key_peek() {
    Machine& m = machine();
    m.spend_looking(BIOS_CALL_COST);
    const std::uint16_t key = m.bios().keyboard.peek();
    // Zero stands for an empty buffer here, which makes this poll a miss just as in
    // bios_key_ready().
    if (!key) m.key_poll_missed();
    return key;
}

bool bios_key_push(std::uint16_t keyWord) {
    Machine& m = machine();
    m.spend(BIOS_CALL_COST);
    return m.bios().keyboard.push(keyWord);
}

void bios_key_flush() {
    Machine& m = machine();
    m.spend(BIOS_CALL_COST);
    m.bios().keyboard.flush();
}

std::uint32_t bios_ticks() {
    Machine& m = machine();
    m.spend_looking(BIOS_CALL_COST);
    // The count is worked out from machine time and the starting time of day, so it is right even
    // when the clock has just jumped.
    const std::uint32_t ticks = vantor::ticks_at(m.now(), m.bios().timeOfDayAtStart);
    m.ticks_read(ticks);
    return ticks;
}

bool bios_system_config(std::uint8_t* table, int size) {
    Machine& m = machine();
    m.spend(BIOS_CALL_COST);
    return m.bios().system_config(table, size);
}

// The display's kind never changes while a program runs: asking for it is no activity, so a
// kit that asks before every write does not keep a polling loop from counting as idle.
std::uint8_t bios_video_mode() {
    Machine& m = machine();
    m.spend_looking(BIOS_CALL_COST);
    return m.bios().video_mode();
}

std::uint16_t* video_memory(std::uint16_t segment) { return machine().video_memory(segment); }

void bios_set_cursor(int row, int column) {
    Machine& m = machine();
    m.spend(BIOS_CALL_COST);
    // Out-of-range positions are pulled to the nearest edge: row -1 becomes 0, and row SCREEN_ROWS
    // becomes the last row.
    m.bios().cursorRow = std::clamp(row, 0, SCREEN_ROWS - 1);
    m.bios().cursorColumn = std::clamp(column, 0, SCREEN_COLUMNS - 1);
}

void bios_get_cursor(int* row, int* column) {
    Machine& m = machine();
    m.spend(BIOS_CALL_COST);
    // Either pointer may be null when the caller wants just one coordinate.
    if (row) *row = m.bios().cursorRow;
    if (column) *column = m.bios().cursorColumn;
}

void bios_set_cursor_shape(std::uint8_t startLine, std::uint8_t endLine) {
    Machine& m = machine();
    m.spend(BIOS_CALL_COST);
    m.bios().cursorStart = startLine;
    m.bios().cursorEnd = endLine;
}
