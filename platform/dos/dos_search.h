// Directory search (DOS functions 4Eh and 4Fh) over a host folder. DOS hands names out in the
// order of the directory on disk; a host folder has no such order that stays put, so the names
// come sorted by their DOS spelling, which keeps listings the same from run to run. Host names
// that fit 8.3 are listed in upper case, others by their short alias (short_aliases.h), since
// a program could not show or type them; "." and ".." lead a sub-folder's list when folders are asked for, as on DOS.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drive_table.h"
#include "dos/host_errors.h"

namespace vantor::dos {

struct FoundEntry {
    std::string name;  // 8.3, upper case
    std::uint8_t attribute = 0;
    std::uint32_t size = 0;  // clamped: DOS keeps a file's size in 32 bits
};

struct SearchResult {
    Outcome outcome;  // DOS_FILE_NOT_FOUND when nothing matches
    std::vector<FoundEntry> entries;
};

// `pattern` is a DOS path whose last name may hold * and ?. Normal files (read-only ones
// included) always qualify; folders only when `attributes` has DOS_ATTR_DIRECTORY. The host
// has no hidden or system files to offer.
SearchResult search_folder(const DriveTable& drives, std::string_view pattern,
                           std::uint8_t attributes);

}  // namespace vantor::dos
