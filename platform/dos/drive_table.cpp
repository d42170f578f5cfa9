/*
 * Builds the table of drive letters from the working folder and two sets of mappings, and answers
 * questions about it. Later mappings overwrite earlier ones, so the order of the steps in
 * make_drive_table sets the priority.
 */
#include "dos/drive_table.h"

#include <algorithm>
#include <cstring>

namespace vantor::dos {

namespace {

constexpr const char DRIVE_VARIABLE[] = "VANTOR_DRIVE_";

int letter_index(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

void apply(DriveTable& drives, const std::filesystem::path& cwd,
           const std::map<char, std::string>& folders) {
    for (const auto& [letter, folder] : folders) {
        const int index = letter_index(letter);
        // An empty folder is skipped, so it leaves an earlier mapping in place and cannot unmap a
        // drive.
        if (index < 0 || folder.empty()) continue;
        // An absolute folder replaces cwd in the join. "../disks" under "/srv/dos" becomes
        // "/srv/disks"; this is done on the text, without asking the host.
        drives.roots[static_cast<std::size_t>(index)] = (cwd / folder).lexically_normal();
    }
}

}  // namespace

bool drive_mapped(const DriveTable& drives, int drive) {
    return drive >= 0 && drive < DRIVE_LETTERS &&
           !drives.roots[static_cast<std::size_t>(drive)].empty();
}

int drive_count(const DriveTable& drives) {
    // With C: current the count is at least 3. Mapping E: (index 4) makes it 5, even if D: is
    // unused.
    int count = drives.current + 1;
    for (int d = 0; d < DRIVE_LETTERS; ++d)
        if (drive_mapped(drives, d)) count = std::max(count, d + 1);
    return count;
}

std::map<char, std::string> drive_variables(char* const* environment) {
    std::map<char, std::string> found;
    const std::size_t prefix = std::strlen(DRIVE_VARIABLE);
    for (char* const* entry = environment; entry && *entry; ++entry) {
        const char* text = *entry;
        if (std::strncmp(text, DRIVE_VARIABLE, prefix) != 0) continue;
        const char letter = text[prefix];
        // The letter test comes first: if the text ends right after the prefix, it stops there and
        // the next character is not read.
        if (letter < 'A' || letter > 'Z' || text[prefix + 1] != '=') continue;
        found[letter] = text + prefix + 2;
    }
    return found;
}

DriveTable make_drive_table(const std::filesystem::path& cwd,
                            const std::map<char, std::string>& fromHost,
                            const std::map<char, std::string>& configured) {
    DriveTable drives;
    drives.roots[DRIVE_C] = cwd.lexically_normal();
    apply(drives, cwd, fromHost);
    apply(drives, cwd, configured);
    return drives;
}

}  // namespace vantor::dos
