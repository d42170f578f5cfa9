// INT 21h file functions: 3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write, 41h delete,
// 56h rename.
#include "api/dos.h"
#include "dos/dos_state.h"
#include "machine/machine.h"

using namespace vantor::dos;

namespace {

// Handles 0-2 are the host's standard streams, where the console's text goes too; the text
// it still holds is written first, so that the two keep their order and a prompt is out
// before a read waits.
void console_first(int handle) {
    constexpr int STANDARD_HANDLES = 3;
    if (handle < 0 || handle >= STANDARD_HANDLES) return;
    if (vantor::Machine* machine = vantor::Machine::current()) machine->flush_output();
}

}  // namespace

int dos_create(const char* path, int* handle) {
    charge_dos_call();
    if (!path || !handle) return DOS_PATH_NOT_FOUND;
    return settle(
        [&] { return host_create(dos_state().drives, dos_state().handles, path, handle); });
}

int dos_open(const char* path, DosOpenMode mode, int* handle) {
    charge_dos_call();
    if (!path || !handle) return DOS_PATH_NOT_FOUND;
    return settle(
        [&] { return host_open(dos_state().drives, dos_state().handles, path, mode, handle); });
}

int dos_read(int handle, void* buffer, unsigned count, unsigned* done) {
    charge_dos_call();
    console_first(handle);
    unsigned ignored = 0;
    if (!done) done = &ignored;
    if (!buffer && count > 0) return DOS_INVALID_DATA;
    return settle([&] { return host_read(dos_state().handles, handle, buffer, count, done); });
}

int dos_write(int handle, const void* buffer, unsigned count, unsigned* done) {
    charge_dos_call();
    console_first(handle);
    unsigned ignored = 0;
    if (!done) done = &ignored;
    if (!buffer && count > 0) return DOS_INVALID_DATA;
    return settle([&] { return host_write(dos_state().handles, handle, buffer, count, done); });
}

int dos_close(int handle) {
    charge_dos_call();
    console_first(handle);
    return host_close(dos_state().handles, handle).error;
}

int dos_delete(const char* path) {
    charge_dos_call();
    if (!path) return DOS_PATH_NOT_FOUND;
    return settle([&] { return host_delete(dos_state().drives, path); });
}

int dos_rename(const char* from, const char* to) {
    charge_dos_call();
    if (!from || !to) return DOS_PATH_NOT_FOUND;
    return settle([&] { return host_rename(dos_state().drives, from, to); });
}

dos_critical_handler dos_get_critical_handler() {
    charge_dos_call();
    return dos_state().critical;
}

void dos_set_critical_handler(dos_critical_handler handler) {
    charge_dos_call();
    dos_state().critical = handler;
}
