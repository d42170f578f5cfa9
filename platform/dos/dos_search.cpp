/*
 * Lists a host folder as a DOS directory search would. map_dos_path resolves the folder and leaves
 * the pattern in the lookup's last name; each host entry then gets a DOS name, is matched against
 * the pattern and is checked for its kind. Survivors gather in a map keyed by DOS name, which
 * removes duplicates and sorts them before they are copied to the result. The complete list is
 * built in one call, so later changes on the host do not alter it.
 */
#include "dos/dos_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <map>

#include "api/dos.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/short_aliases.h"

namespace vantor::dos {

namespace {

// The host name is kept beside the entry to decide between two files that share a DOS name.
struct Candidate {
    std::string hostName;
    FoundEntry entry;
};

std::uint32_t dos_size(off_t size) {
    constexpr auto LIMIT = std::numeric_limits<std::uint32_t>::max();
    return size < 0                           ? 0
           : size > static_cast<off_t>(LIMIT) ? LIMIT
                                              : static_cast<std::uint32_t>(size);
}

}  // namespace

SearchResult search_folder(const DriveTable& drives, std::string_view pattern,
                           std::uint8_t attributes) {
    SearchResult result;
    const HostLookup lookup = map_dos_path(drives, pattern);
    result.outcome.drive = lookup.drive;
    // This is the one failure here that carries a critical code, so settle consults the handler
    // for it; the others go straight back as errors.
    if (lookup.error == DOS_DRIVE_NOT_READY) {
        result.outcome = {DOS_DRIVE_NOT_READY, CRITICAL_NOT_READY, lookup.drive};
        return result;
    }
    if (lookup.error != DOS_OK) {
        result.outcome.error =
            lookup.error == DOS_INVALID_DRIVE ? DOS_PATH_NOT_FOUND : lookup.error;
        return result;
    }
    const bool wantFolders = (attributes & DOS_ATTR_DIRECTORY) != 0;

    // One entry per DOS name: of host names that differ only in case, the one a path lookup
    // would find (the smallest in byte order, i.e. the upper-case spelling) is shown.
    std::map<std::string, Candidate> byName;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(lookup.folder, error)) {
        const std::string hostName = item.path().filename().string();
        std::string name = short_name(hostName);
        if (name.empty()) name = short_alias(lookup.folder, hostName);
        if (name.empty() || !name_matches(lookup.last, name)) continue;
        struct stat info {};
        // stat follows links, so a link is listed as what it points to, and one with no target is
        // skipped.
        if (::stat(item.path().c_str(), &info) != 0) continue;
        FoundEntry entry{name};
        if (S_ISDIR(info.st_mode)) {
            if (!wantFolders) continue;
            entry.attribute = DOS_ATTR_DIRECTORY;
        } else if (S_ISREG(info.st_mode)) {
            entry.size = dos_size(info.st_size);
            if ((info.st_mode & S_IWUSR) == 0) entry.attribute = DOS_ATTR_READ_ONLY;
        } else {
            continue;  // FIFOs, sockets and devices are nothing DOS could hold on a disk
        }
        auto found = byName.find(name);
        // "Readme" and "README" both become "README"; 'E' sorts before 'e' in byte order, so the
        // entry of "README" is kept whichever comes first.
        if (found == byName.end() || hostName < found->second.hostName)
            byName[name] = Candidate{hostName, entry};
    }

    // The lookup starts from this same root path and appends a part for each folder, so the two
    // are equal when the pattern names no folder.
    const bool atRoot = lookup.folder == drives.roots[static_cast<std::size_t>(lookup.drive)];
    if (wantFolders && !atRoot) {
        for (const char* dots : {".", ".."})
            if (name_matches(lookup.last, dots))
                result.entries.push_back({dots, DOS_ATTR_DIRECTORY, 0});
    }
    for (auto& [name, candidate] : byName) result.entries.push_back(std::move(candidate.entry));
    // A folder that could not be listed also ends here, since the loop above then finds nothing.
    if (result.entries.empty()) result.outcome.error = DOS_FILE_NOT_FOUND;
    return result;
}

}  // namespace vantor::dos
