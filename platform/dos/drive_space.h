// Free space of a drive as DOS function 36h reports it.
#pragma once
#include <cstdint>

#include "dos/drive_table.h"
#include "dos/host_errors.h"

namespace vantor::dos {

// The most function 36h can report: 65535 free clusters of 64 sectors of 512 bytes, just under
// 2 GB. Larger host disks show this much, as they did under DOS, and the figure still fits the
// signed 32-bit numbers programs print it with.
inline constexpr std::uint32_t MAX_FREE_BYTES = 65535u * 64u * 512u;

// DOS_INVALID_DRIVE for a letter without a folder; a drive whose folder is missing is a drive
// without its disk (not ready, through the critical-error handler).
Outcome free_space(const DriveTable& drives, int drive, std::uint32_t* bytes);

}  // namespace vantor::dos
