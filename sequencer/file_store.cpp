#include "file_store.h"

#include <strings.h>

#include <cstring>

#include "api/dos.h"

namespace {

// Short enough for any folder's 8.3 names, and a name the song-file list (*.REC) never shows.
// A target that has this very name takes the second, so that the target is never the
// temporary file itself.
constexpr const char* TEMPORARY_NAME = "SEQSAVE.$$$";
constexpr const char* OTHER_TEMPORARY_NAME = "SEQSAVE2.$$$";
constexpr std::size_t PATH_CAPACITY = 300;

// The folder part of `path` (through its last \, / or drive colon) followed by the temporary
// name; false when the result would not fit.
bool temporary_beside(const char* path, char* out) {
    std::size_t folder = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') folder = i + 1;
    const char* name =
        strcasecmp(path + folder, TEMPORARY_NAME) == 0 ? OTHER_TEMPORARY_NAME : TEMPORARY_NAME;
    if (folder + std::strlen(name) + 1 > PATH_CAPACITY) return false;
    std::memcpy(out, path, folder);
    std::strcpy(out + folder, name);
    return true;
}

}  // namespace

bool file_exists(const char* path) {
    int handle = -1;
    if (dos_open(path, DOS_READ, &handle) != DOS_OK) return false;
    dos_close(handle);
    return true;
}

int write_whole_file(const char* path, const std::uint8_t* data, unsigned size) {
    // A target that exists but cannot be written (read-only) is refused as DOS refuses to
    // truncate it, rather than replaced behind its back.
    int handle = -1;
    if (file_exists(path)) {
        const int code = dos_open(path, DOS_WRITE, &handle);
        if (code != DOS_OK) return code;
        dos_close(handle);
    }
    char temporary[PATH_CAPACITY];
    if (!temporary_beside(path, temporary)) return DOS_PATH_NOT_FOUND;
    int code = dos_create(temporary, &handle);
    if (code != DOS_OK) return code;
    unsigned done = 0;
    code = dos_write(handle, data, size, &done);
    if (code == DOS_OK && done < size) code = DOS_DISK_FULL;
    const int closed = dos_close(handle);
    if (code == DOS_OK) code = closed;
    if (code == DOS_OK) code = dos_rename(temporary, path);
    if (code != DOS_OK) dos_delete(temporary);
    return code;
}

int read_whole_file(const char* path, std::uint8_t* buffer, unsigned capacity, unsigned* size,
                    bool* longer) {
    *size = 0;
    *longer = false;
    int handle = -1;
    int code = dos_open(path, DOS_READ, &handle);
    if (code != DOS_OK) return code;
    unsigned total = 0;
    for (;;) {
        unsigned done = 0;
        if (total == capacity) {
            std::uint8_t probe = 0;
            code = dos_read(handle, &probe, 1, &done);
            *longer = code == DOS_OK && done > 0;
            break;
        }
        code = dos_read(handle, buffer + total, capacity - total, &done);
        if (code != DOS_OK || done == 0) break;
        total += done;
    }
    dos_close(handle);
    *size = total;
    return code;
}
