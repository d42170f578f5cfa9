// .map files; see map_file.h.
#include "map_file.h"

#include <cstring>

#include "api/dos.h"
#include "tempo_map.h"

namespace {

// The file-name buffer holds 69 characters; a temporary name adds at most four.
constexpr unsigned PATH_BUFFER = 128;

// Read buffer: an image with its IMAGE_END fills MAP_IMAGE_SIZE bytes at most, so a file
// whose first MAP_IMAGE_SIZE bytes hold no 0xFF is too long whatever follows.
std::uint8_t readBuffer[MAP_IMAGE_SIZE];

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool same_text_folded(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        const char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (ca != cb) return false;
    }
    return *a == *b;
}

// The temporary file beside `path`: the same name with the extension $$$ (or $$1 when the map
// itself is called *.$$$), so that renaming it stays within one directory and one drive.
bool temporary_path(const char* path, char* out) {
    const std::size_t length = std::strlen(path);
    if (length + 5 > PATH_BUFFER) return false;
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (is_separator(path[i])) nameStart = i + 1;
    std::size_t stem = length;
    for (std::size_t i = nameStart; i < length; ++i)
        if (path[i] == '.') {
            stem = i;
            break;
        }
    if (stem == nameStart) return false;  // no name before the dot
    std::memcpy(out, path, stem);
    const bool clash = stem < length && same_text_folded(path + stem, ".$$$");
    std::strcpy(out + stem, clash ? ".$$1" : ".$$$");
    return true;
}

}  // namespace

const char* map_file_result_text(MapFileResult result) {
    switch (result) {
    case MAP_FILE_OK: return "";
    case MAP_FILE_CANT_CREATE: return "Can't open file";
    case MAP_FILE_CANT_OPEN: return "Can't open file (may not exist)";
    case MAP_FILE_WRITE_FAILED: return "Can't write file (disk full?) - old file kept";
    case MAP_FILE_TOO_LONG: return "File too long for a map - map kept";
    case MAP_FILE_TOO_SHORT: return "File too short for a map - map kept";
    case MAP_FILE_BAD_END: return "Not a map file (bad end mark) - map kept";
    case MAP_FILE_BROKEN_ENTRIES: return "Map file damaged (tempo entries cut) - map kept";
    }
    return "";
}

MapFileResult write_map_image(int handle) {
    const unsigned count = mapEnd + 1u;
    unsigned done = 0;
    if (dos_write(handle, mapImage, count, &done) != DOS_OK || done != count)
        return MAP_FILE_WRITE_FAILED;
    const std::uint8_t end = IMAGE_END;
    if (dos_write(handle, &end, 1, &done) != DOS_OK || done != 1) return MAP_FILE_WRITE_FAILED;
    return MAP_FILE_OK;
}

MapFileResult take_map_bytes(const std::uint8_t* bytes, unsigned count) {
    // The first 0xFF ends the image; the end of the file counts as one.
    unsigned end = 0;
    while (end < count && bytes[end] != IMAGE_END) ++end;
    if (end >= MAP_IMAGE_SIZE) return MAP_FILE_TOO_LONG;
    if (end < TEMPO_MAP_AT + MIN_TEMPO_MAP_MESSAGE + 1) return MAP_FILE_TOO_SHORT;
    if (bytes[end - 1] != MESSAGE_END) return MAP_FILE_BAD_END;
    if (!whole_tempo_map_message(bytes + TEMPO_MAP_AT, end - 1 - TEMPO_MAP_AT))
        return MAP_FILE_BROKEN_ENTRIES;
    std::memcpy(mapImage, bytes, end);
    mapImage[end] = IMAGE_END;
    mapEnd = static_cast<std::uint16_t>(end - 1);
    return MAP_FILE_OK;
}

MapFileResult read_map_image(int handle) {
    unsigned count = 0;
    while (count < MAP_IMAGE_SIZE) {
        unsigned done = 0;
        if (dos_read(handle, readBuffer + count, MAP_IMAGE_SIZE - count, &done) != DOS_OK ||
            done == 0)
            break;
        const bool endSeen = std::memchr(readBuffer + count, IMAGE_END, done) != nullptr;
        count += done;
        if (endSeen) break;
    }
    return take_map_bytes(readBuffer, count);
}

MapFileResult save_map_file(const char* path) {
    char temporary[PATH_BUFFER];
    if (!temporary_path(path, temporary)) return MAP_FILE_CANT_CREATE;
    int handle = -1;
    // Renaming replaces whatever is there, so a file that may not be written (read-only) is
    // refused here, as writing to it straight away would be.
    if (dos_open(path, DOS_READ, &handle) == DOS_OK) {
        (void)dos_close(handle);
        if (dos_open(path, DOS_WRITE, &handle) != DOS_OK) return MAP_FILE_CANT_CREATE;
        (void)dos_close(handle);
    }
    if (dos_create(temporary, &handle) != DOS_OK) return MAP_FILE_CANT_CREATE;
    MapFileResult result = write_map_image(handle);
    if (dos_close(handle) != DOS_OK && result == MAP_FILE_OK) result = MAP_FILE_WRITE_FAILED;
    if (result == MAP_FILE_OK && dos_rename(temporary, path) != DOS_OK)
        result = MAP_FILE_CANT_CREATE;
    if (result != MAP_FILE_OK) (void)dos_delete(temporary);
    return result;
}

MapFileResult load_map_file(const char* path) {
    int handle = -1;
    if (dos_open(path, DOS_READ, &handle) != DOS_OK) return MAP_FILE_CANT_OPEN;
    const MapFileResult result = read_map_image(handle);
    (void)dos_close(handle);
    return result;
}
