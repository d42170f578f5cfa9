/*
 * Ends interrupts with EOI writes to the controllers' command ports.
 */
#include "machine/bios_handlers.h"

#include "api/pc.h"

namespace vantor {

void bios_iret() {}

void bios_master_eoi() { outp(0x20, 0x20); }

void bios_slave_eoi() {
    outp(0xA0, 0x20);
    outp(0x20, 0x20);
}

void bios_irq9_redirect() {
    outp(0xA0, 0x20);
    // The handler at 0Ah owes the master its EOI.
    cpu_chain(dos_get_vector(0x0A));
}

}  // namespace vantor
