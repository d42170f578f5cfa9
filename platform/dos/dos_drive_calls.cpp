// INT 21h functions 19h (current drive), 0Eh (number of drives), 36h (free space) and 30h
// (the version).
#include "api/dos.h"
#include "dos/dos_state.h"
#include "dos/drive_space.h"

using namespace vantor::dos;

int dos_current_drive() {
    charge_dos_call();
    return dos_state().drives.current;
}

bool dos_drive_valid(int drive) {
    charge_dos_call();
    return drive_mapped(dos_state().drives, drive);
}

int dos_free_space(int drive, std::uint32_t* bytes) {
    charge_dos_call();
    std::uint32_t ignored = 0;
    if (!bytes) bytes = &ignored;
    return settle([&] { return free_space(dos_state().drives, drive, bytes); });
}

int dos_drive_count() {
    charge_dos_call();
    return drive_count(dos_state().drives);
}

void dos_version(int* major, int* minor) {
    charge_dos_call();
    // 5.00: every service here behaves as DOS 5's does (the fail answer, 2 GB free space).
    if (major) *major = 5;
    if (minor) *minor = 0;
}
