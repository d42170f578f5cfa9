/*
 * Turns a DOS path into a host folder plus a final name in two stages. split_dos_path works on the
 * text alone and settles the drive, "." and ".."; map_dos_path then walks the folders from the
 * drive's root, asking match_entry for the host spelling of each name. The final name may be
 * missing on the host without an error, since a caller may be about to create it. The first
 * failure ends the walk and is returned in the lookup's error.
 */
#include "dos/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "api/dos.h"
#include "dos/dos_names.h"
#include "dos/short_aliases.h"

namespace vantor::dos {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

int drive_of(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder the host will not let us look into: DOS calls that "access denied".
bool searchable(const std::filesystem::path& folder) {
    // Failures other than EACCES count as searchable here, so this test reports nothing but a
    // refused permission.
    return ::access(folder.c_str(), X_OK) == 0 || errno != EACCES;
}

// lstat does not follow links, so a symbolic link counts as an entry even when its target is gone.
bool entry_exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

SplitPath split_dos_path(std::string_view path, int currentDrive) {
    SplitPath split;
    split.drive = currentDrive;
    // The cast matters where char is signed: bytes above 127 would be negative there and be
    // refused as control characters.
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {DOS_PATH_NOT_FOUND};
    if (path.size() >= 2 && path[1] == ':') {
        split.drive = drive_of(path[0]);
        if (split.drive < 0) return {DOS_PATH_NOT_FOUND};
        path.remove_prefix(2);
    }
    if (path.find(':') != std::string_view::npos) return {DOS_PATH_NOT_FOUND};

    std::vector<std::string> names;
    std::size_t start = 0;
    // The "<=" gives one more, empty name after a trailing separator: "A\B\" yields "A", "B" and
    // "". An empty path yields one empty name, so names.back() is valid.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) ++end;
        names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    // names.back() is the final name (empty after a trailing separator); the others are folders.
    split.last = names.back();
    names.pop_back();
    for (const std::string& name : names) {
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (split.folders.empty()) return {DOS_PATH_NOT_FOUND};
            split.folders.pop_back();
            continue;
        }
        if (has_wildcards(name)) return {DOS_PATH_NOT_FOUND};
        split.folders.push_back(name);
    }
    if (split.last == ".") split.last.clear();
    // A final ".." names a folder, so it is applied to the list: "A\B\.." leaves the folder "A"
    // and an empty last name.
    if (split.last == "..") {
        if (split.folders.empty()) return {DOS_PATH_NOT_FOUND};
        split.folders.pop_back();
        split.last.clear();
    }
    return split;
}

std::optional<std::string> match_entry(const std::filesystem::path& folder, std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (entry_exists(folder / name)) return std::string(name);

    // The cut name is tried just for names that are not valid 8.3 already: "LONGFILENAME.TXT" may
    // find "longfile.txt", while "README.TXT" has no such second chance.
    const std::string cut = short_name(name).empty() ? stored_name(name) : std::string{};
    std::optional<std::string> caseMatch;
    std::optional<std::string> cutMatch;
    std::error_code error;
    // If the folder cannot be opened, the error_code form gives an end iterator and the loop does
    // not run.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string host = entry.path().filename().string();
        // Byte order puts the all-upper-case spelling first among names equal but for case.
        if (same_name(host, name) && (!caseMatch || host < *caseMatch)) caseMatch = host;
        if (!cut.empty() && same_name(host, cut) && (!cutMatch || host < *cutMatch))
            cutMatch = host;
    }
    if (caseMatch) return caseMatch;
    // An alias is tried before the cut name, so a match on the cut spelling counts only when
    // nothing else fits.
    if (auto aliased = aliased_entry(folder, name)) return aliased;
    return cutMatch;
}

HostLookup map_dos_path(const DriveTable& drives, std::string_view path) {
    const SplitPath split = split_dos_path(path, drives.current);
    HostLookup lookup;
    lookup.drive = split.drive;
    if (split.error != DOS_OK) {
        lookup.error = split.error;
        return lookup;
    }
    // This has to come before the roots are indexed, as it also checks the drive's range.
    if (!drive_mapped(drives, split.drive)) {
        lookup.error = DOS_INVALID_DRIVE;
        return lookup;
    }
    lookup.folder = drives.roots[static_cast<std::size_t>(split.drive)];
    if (!is_folder(lookup.folder)) {
        lookup.error = DOS_DRIVE_NOT_READY;
        return lookup;
    }
    for (const std::string& name : split.folders) {
        const std::optional<std::string> host = match_entry(lookup.folder, name);
        if (!host || !is_folder(lookup.folder / *host)) {
            lookup.error = DOS_PATH_NOT_FOUND;
            return lookup;
        }
        // The host's own spelling is appended, so the next name is looked up in the folder that
        // really exists.
        lookup.folder /= *host;
    }
    if (!searchable(lookup.folder)) {
        lookup.error = DOS_ACCESS_DENIED;
        return lookup;
    }
    lookup.last = split.last;
    // A pattern names no single entry, so hostName stays empty and the pattern is left in last.
    if (!has_wildcards(split.last)) lookup.hostName = match_entry(lookup.folder, split.last);
    return lookup;
}

}  // namespace vantor::dos
