/*
 * Splits the pattern into drive, directory and name part, then loops: it lists the directory, lets
 * the user pick, and either changes directory or builds the path of the chosen file. A trailing
 * backslash on a listed name is what marks a directory. The directory string begins and ends with
 * a backslash throughout, so names can be appended directly. The one static listing is refilled on
 * each round, and the pick list is given pointers into it.
 */
#include "kits/window_kit_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "api/dos.h"
#include "kits/window_kit_errors.h"
#include "kits/window_kit_pick.h"

namespace {

constexpr int PATH_ROOM = 128;

// `items` points into `names` of the same object, so sorting swaps pointers only, and a copied
// Listing would still point into the original.
struct Listing {
    char names[WK_MAX_PICK_FILES][14] = {};  // "NAME.EXT", "NAME\" for directories
    const char* items[WK_MAX_PICK_FILES] = {};
    int count = 0;

    void add(const char* name, bool isDirectory) {
        if (count >= WK_MAX_PICK_FILES) return;
        // Fourteen bytes are just enough for a 12-character 8.3 name, the backslash and the
        // terminator.
        std::snprintf(names[count], sizeof names[count], "%s%s", name, isDirectory ? "\\" : "");
        items[count] = names[count];
        ++count;
    }
};
Listing listing;

// Finding nothing counts as success, so that an empty search does not end the listing.
int find_error(int dosError) {
    switch (dosError) {
    case DOS_OK:
    case DOS_FILE_NOT_FOUND:
    case DOS_NO_MORE_FILES: return WK_OK;
    case DOS_DRIVE_NOT_READY:
    case DOS_GENERAL_FAILURE:
    case DOS_READ_FAULT: return WK_ERR_DISK;
    default: return WK_ERR_BAD_PATH;
    }
}

// Lists `directory` ("\" or "\SONGS\", with its drive "C:") for the pattern.
int list_directory(const char* drive, const char* directory, const char* pattern) {
    listing.count = 0;
    char search[PATH_ROOM + 16];
    const bool root = std::strcmp(directory, "\\") == 0;
    if (!root) listing.add("..", true);

    // Directories are searched with *.* and not with the pattern, so they can be entered even when
    // their names do not match it.
    std::snprintf(search, sizeof search, "%s%s*.*", drive, directory);
    DosFind find;
    int error = dos_find_first(search, DOS_ATTR_DIRECTORY, &find);
    if (error == DOS_OK) {
        do {
            // The directory attribute adds directories to the ordinary files found, so each entry
            // is tested. ".." is skipped because it was added above.
            if ((find.attribute & DOS_ATTR_DIRECTORY) && std::strcmp(find.name, ".") != 0 &&
                std::strcmp(find.name, "..") != 0)
                listing.add(find.name, true);
        } while (listing.count < WK_MAX_PICK_FILES && dos_find_next(&find) == DOS_OK);
        // A full list ends the loop before the search has run out, so the search is closed
        // explicitly.
        if (listing.count >= WK_MAX_PICK_FILES) dos_find_close(&find);
    } else if (find_error(error) != WK_OK) {
        return find_error(error);
    }
    const int directories = listing.count;
    std::snprintf(search, sizeof search, "%s%s%s", drive, directory, pattern);
    error = dos_find_first(search, DOS_ATTR_READ_ONLY | DOS_ATTR_ARCHIVE, &find);
    if (error == DOS_OK) {
        do {
            if (!(find.attribute & DOS_ATTR_DIRECTORY)) listing.add(find.name, false);
        } while (listing.count < WK_MAX_PICK_FILES && dos_find_next(&find) == DOS_OK);
        if (listing.count >= WK_MAX_PICK_FILES) dos_find_close(&find);
    } else if (find_error(error) != WK_OK) {
        return find_error(error);
    }
    // Directories in name order ahead of the files (the ".." entry stays first).
    const int from = root ? 0 : 1;
    // Sorts only the directories; the files after them keep the order in which they were found.
    std::sort(listing.items + from, listing.items + directories,
              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return listing.count == 0 ? WK_ERR_NO_FILES : WK_OK;
}

}  // namespace

int wk_file_pick(const char* pattern, int top, int left, int bottom, int right,
                 const WkPickStyle* style, char* path, int size) {
    char drive[3] = {static_cast<char>('A' + dos_current_drive()), ':', '\0'};
    const char* rest = pattern ? pattern : "";
    if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        drive[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest += 2;
    }
    // The directory: what comes before the last separator, always from the root.
    char directory[PATH_ROOM] = "\\";
    const char* last = std::max(std::strrchr(rest, '\\'), std::strrchr(rest, '/'));
    const char* name = last ? last + 1 : rest;
    if (last) {
        // For "\*.map" this steps past `last`, the length becomes -1 and the directory stays "\".
        // "\SONGS\*.map" gives length 5 and "\SONGS\".
        const char* from = rest;
        while (*from == '\\' || *from == '/') ++from;
        const int length = static_cast<int>(last - from);
        if (length > 0) {
            // The three extra bytes are the two enclosing backslashes and the terminator.
            if (length + 3 > PATH_ROOM) {
                wk_set_error(WK_ERR_BAD_PATH);
                return WK_ERR_BAD_PATH;
            }
            std::snprintf(directory, sizeof directory, "\\%.*s\\", length, from);
            for (char* p = directory; *p; ++p)
                if (*p == '/') *p = '\\';
        }
    }
    char namePattern[16];
    std::snprintf(namePattern, sizeof namePattern, "%s", *name ? name : "*.*");

    bool first = true;
    for (;;) {
        int error = list_directory(drive, directory, namePattern);
        if (error == WK_ERR_NO_FILES && !first) error = WK_OK;  // cannot happen below the root
        if (error != WK_OK) {
            wk_set_error(error);
            return error;
        }
        first = false;
        const int chosen =
            wk_pick(top, left, bottom, right, listing.items, listing.count, 0, style);
        if (chosen < 0) return wk_error();
        const char* item = listing.items[chosen];
        const int itemLength = static_cast<int>(std::strlen(item));
        if (item[itemLength - 1] == '\\') {
            const int length = static_cast<int>(std::strlen(directory));
            if (std::strcmp(item, "..\\") == 0) {
                // Up: drop the last directory, "\A\B\" -> "\A\".
                int cut = length - 2;
                while (cut > 0 && directory[cut] != '\\') --cut;
                // In "\A\B\" the scan starts at index 3 and stops at the backslash at index 2,
                // which is kept. "\A\" becomes "\".
                directory[cut + 1] = '\0';
            } else if (length + itemLength < PATH_ROOM) {
                // Appending "B\" to "\A\" gives "\A\B\". A name that would not fit is not
                // appended, and the same directory is listed again.
                std::strcat(directory, item);
            }
            continue;
        }
        // snprintf returns the length the whole path needs, so a result of `size` or more means it
        // was cut.
        if (!path || std::snprintf(path, static_cast<std::size_t>(size), "%s%s%s", drive, directory,
                                   item) >= size) {
            wk_set_error(WK_ERR_NO_ROOM);
            return WK_ERR_NO_ROOM;
        }
        return WK_OK;
    }
}
