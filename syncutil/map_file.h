// .map files: the map image from offset 0 through the MESSAGE_END at mapEnd, then one
// IMAGE_END byte; mapEnd + 2 bytes (52 for the default map). Single bytes only, so no byte
// order. The file menu opens, names and asks; these functions move the bytes.
#pragma once
#include <cstdint>

enum MapFileResult {
    MAP_FILE_OK,
    MAP_FILE_CANT_CREATE,     // "Can't open file"
    MAP_FILE_CANT_OPEN,       // "Can't open file (may not exist)"
    MAP_FILE_WRITE_FAILED,    // disk full or a write error: the old file, if any, is kept
    MAP_FILE_TOO_LONG,        // no IMAGE_END within the image's size: the map is kept
    MAP_FILE_TOO_SHORT,       // too short to hold the three messages: the map is kept
    MAP_FILE_BAD_END,         // the byte before the final 0xFF is not MESSAGE_END: the map is kept
    MAP_FILE_BROKEN_ENTRIES,  // the tempo map message is no whole entries ending in 0xF7: kept
};
// The text for the message box (the two "Can't open" texts are the file menu's own).
const char* map_file_result_text(MapFileResult result);

// Writes bytes 0..mapEnd and IMAGE_END to an open DOS handle. MAP_FILE_WRITE_FAILED when DOS
// took fewer bytes than asked.
MapFileResult write_map_image(int handle);

// Reads from an open DOS handle until a 0xFF byte (the end of the file counts as one) into a
// buffer of its own, and only when what was read is a whole image that fits does it replace
// the map image and mapEnd. Anything else leaves the map as it was.
MapFileResult read_map_image(int handle);
// The same checks on bytes already in memory (the fuzz target and read_map_image share it):
// `bytes` as read from a file, `count` of them.
MapFileResult take_map_bytes(const std::uint8_t* bytes, unsigned count);

// Saves the map under a DOS path: writes a temporary file beside it and puts it in place only
// when it was written whole, so a full disk never leaves a cut-off map where a good one was.
MapFileResult save_map_file(const char* path);
// Opens, reads and closes a DOS path.
MapFileResult load_map_file(const char* path);
