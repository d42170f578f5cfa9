// DOS services (INT 21h) as the programs use them: files with DOS paths, directory search,
// drives and free space, the environment, the console flush, program execution and the
// critical-error hook (INT 24h). Results are DOS error codes: 0 is success.
#pragma once
#include <cstdint>

// DOS error codes the programs meet.
enum : int {
    DOS_OK = 0,
    DOS_INVALID_FUNCTION = 1,
    DOS_FILE_NOT_FOUND = 2,
    DOS_PATH_NOT_FOUND = 3,
    DOS_TOO_MANY_OPEN_FILES = 4,
    DOS_ACCESS_DENIED = 5,
    DOS_INVALID_HANDLE = 6,
    DOS_INSUFFICIENT_MEMORY = 8,
    DOS_INVALID_ENVIRONMENT = 10,
    DOS_INVALID_FORMAT = 11,
    DOS_INVALID_DRIVE = 15,
    DOS_NO_MORE_FILES = 18,
    DOS_WRITE_PROTECTED = 19,
    DOS_DRIVE_NOT_READY = 21,
    DOS_WRITE_FAULT = 29,
    DOS_READ_FAULT = 30,
    DOS_GENERAL_FAILURE = 31,
    DOS_DISK_FULL = 39,  // reported by a short write, as DOS does; the code names it for texts
};

// "File not found", "Path not found", "Insufficient memory", ..., "Unknown DOS error".
const char* dos_error_text(int code);

// Files. Paths are DOS paths: an optional drive letter, backslashes (or slashes), names
// matched without regard to case.
enum DosOpenMode : int {
    DOS_READ = 0,
    DOS_WRITE = 1,
    DOS_READ_WRITE = 2
};
int dos_create(const char* path, int* handle);  // truncates an existing file
int dos_open(const char* path, DosOpenMode mode, int* handle);
int dos_read(int handle, void* buffer, unsigned count, unsigned* done);
int dos_write(int handle, const void* buffer, unsigned count,
              unsigned* done);  // done < count: disk full
int dos_close(int handle);
int dos_delete(const char* path);
// Replaces `to` if it exists, as a save expects on the host: a symbolic link `to` stays a link
// and the file it points to is replaced; the replaced file keeps its mode and owner; a file
// with several hard links is written in place so that the links stay one file.
int dos_rename(const char* from, const char* to);

// Directory search (functions 4Eh/4Fh) with * and ? in the last component.
enum : std::uint8_t {
    DOS_ATTR_NORMAL = 0x00,
    DOS_ATTR_READ_ONLY = 0x01,
    DOS_ATTR_HIDDEN = 0x02,
    DOS_ATTR_SYSTEM = 0x04,
    DOS_ATTR_DIRECTORY = 0x10,
    DOS_ATTR_ARCHIVE = 0x20
};
struct DosFind {
    char name[13] = {};  // 8.3 name as DOS shows it, upper case
    std::uint8_t attribute = 0;
    std::uint32_t size = 0;
    void* search = nullptr;  // the platform's search state; freed by the last find_next
};
int dos_find_first(const char* pattern, std::uint8_t attributes, DosFind* find);
int dos_find_next(DosFind* find);
void dos_find_close(DosFind* find);  // ends a search before DOS_NO_MORE_FILES

// Drives: 0 = A, 1 = B, 2 = C, ...
int dos_current_drive();
bool dos_drive_valid(int drive);
// Free bytes on a drive; DOS_INVALID_DRIVE for an unmapped letter.
int dos_free_space(int drive, std::uint32_t* bytes);

// The program's environment (DOS's copy, not the host's).
const char* dos_getenv(const char* name);  // matched without regard to case; nullptr if unset
int dos_setenv(const char* name, const char* value);  // value nullptr removes

void dos_flush_console();  // INT 21h function 0Ch: the type-ahead is thrown away

// Program execution (function 4Bh). Runs `program` with the command tail `arguments`, the
// terminal handed over and given back; the machine goes on servicing interrupts meanwhile.
// Returns 0 or a DOS error code; *exitCode gets the child's return code.
int dos_exec(const char* program, const char* arguments, int* exitCode);

// Critical-error handler (INT 24h). Called for a write-protected medium or a drive that is not
// ready; `errorCode` is DOS's low byte (0 write-protected, 2 not ready, ...), `drive` 0 = A.
enum DosCriticalAnswer : int {
    DOS_CRITICAL_IGNORE = 0,
    DOS_CRITICAL_RETRY = 1,
    DOS_CRITICAL_END = 2,
    DOS_CRITICAL_FAIL = 3
};
using dos_critical_handler = DosCriticalAnswer (*)(int errorCode, int drive);
dos_critical_handler dos_get_critical_handler();
void dos_set_critical_handler(dos_critical_handler handler);

// INT 21h function 0Eh's answer: the number of logical drives, one past the highest letter
// in use (at least up to C:).
int dos_drive_count();

// INT 21h function 30h: the DOS version this PC runs, 5.00. The version decides, for one,
// whether a critical-error handler may answer "fail" (3.0 and later).
void dos_version(int* major, int* minor);
