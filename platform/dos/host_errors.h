// Host errno values in DOS's terms, and the outcome of a host operation as the DOS layer needs
// it: a DOS error code, and whether DOS would first have asked the critical-error handler.
#pragma once

namespace vantor::dos {

// Codes DOS has that the programs never test for by name.
inline constexpr int DOS_INVALID_ACCESS_CODE = 12;  // an open mode DOS does not know
inline constexpr int DOS_INVALID_DATA = 13;         // no buffer to read into or write from
inline constexpr int DOS_NOT_SAME_DEVICE = 17;      // rename across drives

// The low byte DOS passes to the critical-error handler.
inline constexpr int NO_CRITICAL = -1;
inline constexpr int CRITICAL_WRITE_PROTECTED = 0;
inline constexpr int CRITICAL_NOT_READY = 2;

struct Outcome {
    int error = 0;               // DOS error code, DOS_OK on success
    int critical = NO_CRITICAL;  // the handler's error code when DOS would call it first
    int drive = 0;
};

// ENOENT is "file not found" when the folder exists and "path not found" when it does not;
// EACCES/EPERM/EISDIR are "access denied", EMFILE/ENFILE "too many open files", EBADF
// "invalid handle", ENOMEM "insufficient memory"; anything else DOS would call a general
// failure. EROFS and a missing drive folder go through the critical-error handler instead and
// are not mapped here.
int dos_error_from_errno(int error, bool folderExists);

}  // namespace vantor::dos
