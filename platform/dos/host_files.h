// DOS file handles over host descriptors, and the file operations on DOS paths. Nothing here
// touches the machine; the DOS layer charges the time and consults the critical-error handler
// when an Outcome asks for it.
#pragma once
#include <array>
#include <string_view>

#include "api/dos.h"
#include "dos/drive_table.h"
#include "dos/host_errors.h"

namespace vantor::dos {

// DOS gives a program 20 handles (the table in its PSP); 0-4 are taken by the standard
// devices, so the first file a program opens is handle 5, as under DOS.
inline constexpr int MAX_HANDLES = 20;
inline constexpr int FIRST_FILE_HANDLE = 5;

class HandleTable {
public:
    HandleTable();
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    struct Entry {
        bool open = false;
        int fd = -1;          // -1 for AUX and PRN, which this PC does not have
        bool ownsFd = false;  // the standard streams stay the platform's
        int drive = 0;
    };

    int add(int fd, int drive);  // the new handle, or -1 when all are in use
    Entry* find(int handle);
    void release(int handle);  // closes the host descriptor when it is the table's own

private:
    std::array<Entry, MAX_HANDLES> entries_{};
};

Outcome host_create(const DriveTable& drives, HandleTable& handles, std::string_view path,
                    int* handle);
Outcome host_open(const DriveTable& drives, HandleTable& handles, std::string_view path,
                  DosOpenMode mode, int* handle);
Outcome host_read(HandleTable& handles, int handle, void* buffer, unsigned count, unsigned* done);
// A short write (done < count) with DOS_OK is a full disk, as DOS reports it. Writing zero
// bytes sets the file's length to the current position, as DOS's write does.
Outcome host_write(HandleTable& handles, int handle, const void* buffer, unsigned count,
                   unsigned* done);
Outcome host_close(HandleTable& handles, int handle);
// A file without write permission carries DOS's read-only attribute: it cannot be opened for
// writing, created over or deleted.
Outcome host_delete(const DriveTable& drives, std::string_view path);
// Renaming onto an existing file replaces it as a save should: through a symbolic link the
// file it points to is replaced (from a temporary in that file's folder), the replaced file
// keeps its mode and owner, and a file with several hard links is written in place once the
// new contents are complete beside it, so that the links stay one file.
Outcome host_rename(const DriveTable& drives, std::string_view from, std::string_view to);

}  // namespace vantor::dos
