// The environment block and INT 21h function 0Ch (flush the type-ahead).
#include "api/dos.h"
#include "dos/dos_state.h"
#include "machine/machine.h"

using namespace vantor::dos;

const char* dos_getenv(const char* name) {
    charge_dos_call();
    return name ? env_get(dos_state().environment, name) : nullptr;
}

int dos_setenv(const char* name, const char* value) {
    charge_dos_call();
    if (!name || !env_set(dos_state().environment, name, value)) return DOS_INVALID_ENVIRONMENT;
    return DOS_OK;
}

void dos_flush_console() {
    charge_dos_call();  // keys due by now are in the buffer first, and go with it
    if (vantor::Machine* machine = vantor::Machine::current()) machine->bios().keyboard.flush();
}
