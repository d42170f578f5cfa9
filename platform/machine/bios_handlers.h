// The handlers a PC BIOS leaves in the interrupt vectors, so that an interrupt nobody claimed
// is ended properly instead of blocking its line.
#pragma once

namespace vantor {

void bios_iret();           // every vector without hardware behind it
void bios_master_eoi();     // IRQ 0-7: non-specific EOI to the master
void bios_slave_eoi();      // IRQ 8-15: EOI to the slave, then to the master
void bios_irq9_redirect();  // IRQ 9 on an AT: EOI to the slave, then INT 0Ah (the old IRQ 2)

}  // namespace vantor
