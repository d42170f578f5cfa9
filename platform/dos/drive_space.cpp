/*
 * Measures the free space of a drive's host folder, after checking that the drive is mapped and
 * its folder present, and caps the figure.
 */
#include "dos/drive_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "api/dos.h"

namespace vantor::dos {

Outcome free_space(const DriveTable& drives, int drive, std::uint32_t* bytes) {
    *bytes = 0;
    if (!drive_mapped(drives, drive)) return {DOS_INVALID_DRIVE, NO_CRITICAL, drive};
    const std::filesystem::path& root = drives.roots[static_cast<std::size_t>(drive)];
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {DOS_DRIVE_NOT_READY, CRITICAL_NOT_READY, drive};
    struct statvfs space {};
    if (::statvfs(root.c_str(), &space) != 0)
        return {dos_error_from_errno(errno, true), NO_CRITICAL, drive};
    // Widening comes before the multiplication: 1048576 blocks of 4096 bytes make 4294967296,
    // which 32 bits cannot hold, and are reported as 2147450880.
    const unsigned long long available =
        static_cast<unsigned long long>(space.f_bavail) * space.f_frsize;
    *bytes = available > MAX_FREE_BYTES ? MAX_FREE_BYTES : static_cast<std::uint32_t>(available);
    return {DOS_OK, NO_CRITICAL, drive};
}

}  // namespace vantor::dos
