// The texts MS-DOS's C libraries gave for the extended error codes, and errno in DOS's terms.
#include <array>
#include <cerrno>

#include "api/dos.h"
#include "dos/host_errors.h"

namespace {

// Index = DOS extended error code; nullptr where DOS reserves the number.
constexpr std::array<const char*, 89> ERROR_TEXTS = {
    nullptr,                                // 0: not an error
    "Invalid function",                     // 1
    "File not found",                       // 2
    "Path not found",                       // 3
    "Too many open files",                  // 4
    "Access denied",                        // 5
    "Invalid handle",                       // 6
    "Memory control blocks destroyed",      // 7
    "Insufficient memory",                  // 8
    "Invalid memory block address",         // 9
    "Invalid environment",                  // 10
    "Invalid format",                       // 11
    "Invalid access code",                  // 12
    "Invalid data",                         // 13
    nullptr,                                // 14
    "Invalid drive",                        // 15
    "Attempt to remove current directory",  // 16
    "Not same device",                      // 17
    "No more files",                        // 18
    "Disk write-protected",                 // 19
    "Unknown unit",                         // 20
    "Drive not ready",                      // 21
    "Unknown command",                      // 22
    "Data error (CRC)",                     // 23
    "Bad request structure length",         // 24
    "Seek error",                           // 25
    "Unknown media type",                   // 26
    "Sector not found",                     // 27
    "Printer out of paper",                 // 28
    "Write fault",                          // 29
    "Read fault",                           // 30
    "General failure",                      // 31
    "Sharing violation",                    // 32
    "Lock violation",                       // 33
    "Invalid disk change",                  // 34
    "FCB unavailable",                      // 35
    "Sharing buffer overflow",              // 36
    "Code page mismatch",                   // 37
    "Cannot complete file operation",       // 38
    "Insufficient disk space",              // 39
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,                                // 40-49
    "Network request not supported",        // 50
    "Remote computer not listening",        // 51
    "Duplicate name on network",            // 52
    "Network name not found",               // 53
    "Network busy",                         // 54
    "Network device no longer exists",      // 55
    "Network BIOS command limit exceeded",  // 56
    "Network adapter hardware error",       // 57
    "Incorrect response from network",      // 58
    "Unexpected network error",             // 59
    "Incompatible remote adapter",          // 60
    "Print queue full",                     // 61
    "Not enough space for print file",      // 62
    "Print file deleted",                   // 63
    "Network name deleted",                 // 64
    "Network access denied",                // 65
    "Network device type incorrect",        // 66
    "Network name not found",               // 67
    "Network name limit exceeded",          // 68
    "Network BIOS session limit exceeded",  // 69
    "Temporarily paused",                   // 70
    "Network request not accepted",         // 71
    "Print or disk redirection paused",     // 72
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,                        // 73-79
    "File exists",                  // 80
    nullptr,                        // 81
    "Cannot make directory entry",  // 82
    "Fail on INT 24",               // 83
    "Too many redirections",        // 84
    "Duplicate redirection",        // 85
    "Invalid password",             // 86
    "Invalid parameter",            // 87
    "Network data fault",           // 88
};

}  // namespace

// Gives a text for whatever number it is passed and never returns null, so callers can print the
// result directly. The strings are literals, so the pointer stays good and must not be freed.
const char* dos_error_text(int code) {
    // Both ends are checked before the conversion to an unsigned index, where a negative code
    // would turn into a huge one. With 89 entries, 88 is the last code looked up; -1 and 89 both
    // get the fallback text.
    if (code < 0 || code >= static_cast<int>(ERROR_TEXTS.size())) return "Unknown DOS error";
    const char* text = ERROR_TEXTS[static_cast<std::size_t>(code)];
    // Codes inside the range may still have no text: 0, 14 and 81 hold nullptr and get the same
    // answer as a number outside the table.
    return text ? text : "Unknown DOS error";
}

namespace vantor::dos {

// Translates a host errno into the DOS code a program expects. Several host errors share one DOS
// code, so the original errno cannot be recovered from the result. The caller says through
// folderExists whether the folder part of the path was found, which matters for ENOENT alone.
int dos_error_from_errno(int error, bool folderExists) {
    switch (error) {
    case 0: return DOS_OK;
    // The host reports a missing file and a missing folder alike, while DOS tells them apart. If
    // the folder is there, only the last name is missing and the answer is file not found;
    // otherwise it is path not found.
    case ENOENT: return folderExists ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    // In these cases the path itself cannot be followed: a component is not a folder, a name is
    // too long, or symbolic links loop. They mean path not found whatever folderExists says.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_PATH_NOT_FOUND;
    // Covers more than missing permissions: opening a folder as a file, writing to a program that
    // is running, a name already taken and removing a folder that is not empty are all answered
    // with access denied. EEXIST thus does not lead to the "File exists" text of the table above.
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY: return DOS_ACCESS_DENIED;
    // EMFILE is the limit of this process and ENFILE that of the whole host; the program sees no
    // difference.
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
    case EBADF: return DOS_INVALID_HANDLE;
    case ENOMEM: return DOS_INSUFFICIENT_MEMORY;
    // The host gives this for a rename or link across file systems, which can happen even between
    // two folders of one DOS drive.
    case EXDEV: return DOS_NOT_SAME_DEVICE;
    // A used-up quota and a file grown past the size limit count as a full disk, since in each
    // case the data could not be stored.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DOS_DISK_FULL;
    // Any other errno, EIO for instance, still comes back as a failure and is not mistaken for
    // success.
    default: return DOS_GENERAL_FAILURE;
    }
}

}  // namespace vantor::dos
