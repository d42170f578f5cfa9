// DOS paths to host paths. A DOS path is an optional drive letter and colon, then names
// separated by backslashes (slashes are taken too, as DOS takes them); every path starts at
// the drive's root because the programs never change directory. Each name is looked up in its
// host folder: an exact match first, else a match without regard to case (the upper-case
// spelling when several differ only in case), else, for a name too long for DOS, the 8.3 name
// DOS would have cut it to. No path can reach above the drive's root.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drive_table.h"

namespace vantor::dos {

struct SplitPath {
    int error = 0;  // DOS_OK or DOS_PATH_NOT_FOUND
    int drive = 0;
    std::vector<std::string> folders;  // from the root, "." and ".." already applied
    std::string last;                  // the final name; empty when the path ends in a separator
};

// Syntax only: the drive, the separators, "." and "..". Control characters (NUL included),
// a colon anywhere but after a leading drive letter, wildcards in a folder name and ".." above
// the root all give DOS_PATH_NOT_FOUND.
SplitPath split_dos_path(std::string_view path, int currentDrive);

struct HostLookup {
    // DOS_OK; DOS_PATH_NOT_FOUND (syntax, or a folder that is missing or not a folder);
    // DOS_INVALID_DRIVE (letter not mapped); DOS_DRIVE_NOT_READY (the drive's host folder is
    // missing: a drive without its disk); DOS_ACCESS_DENIED (a folder the host will not open).
    int error = 0;
    int drive = 0;
    std::filesystem::path folder;         // host folder that holds the final name
    std::string last;                     // the final name as the program gave it
    std::optional<std::string> hostName;  // the host entry it names, when one exists

    [[nodiscard]] std::filesystem::path host_path() const {
        return folder / (hostName ? *hostName : last);
    }
};

HostLookup map_dos_path(const DriveTable& drives, std::string_view path);

// The host entry of `folder` that the DOS name `name` refers to, by the rules above.
std::optional<std::string> match_entry(const std::filesystem::path& folder, std::string_view name);

}  // namespace vantor::dos
