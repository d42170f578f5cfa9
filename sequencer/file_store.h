// Whole files on the DOS drives, written so that a failure never costs the file being
// replaced: the bytes go to a temporary file in the same folder, which takes the target's
// place only after every byte was written and the file closed.
#pragma once
#include <cstdint>

// True when `path` can be opened for reading.
bool file_exists(const char* path);
// Writes `size` bytes as the file `path`; 0 or the DOS error code (DOS_DISK_FULL for a short
// write). On failure the temporary file is removed and an existing `path` is as it was.
int write_whole_file(const char* path, const std::uint8_t* data, unsigned size);
// Reads the file into `buffer` up to `capacity` bytes; *size gets the bytes read. A file
// longer than `capacity` reads as `capacity` bytes with *longer set. 0 or the DOS error code.
int read_whole_file(const char* path, std::uint8_t* buffer, unsigned capacity, unsigned* size,
                    bool* longer);
