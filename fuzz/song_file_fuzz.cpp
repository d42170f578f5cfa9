// The song-file loader on arbitrary bytes: the checks never read outside the bytes given,
// whatever they accept is taken without writing outside the song, saves back the same in
// every byte that has a meaning, and exports to a MIDI file inside the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "smf_image.h"
#include "song.h"
#include "song_image.h"

namespace {

Song loaded;
std::uint8_t saved[FILE_BUFFER_SIZE];
std::uint8_t exported[FILE_BUFFER_SIZE];

void require(bool condition) {
    if (!condition) std::abort();
}

int word_at(const std::uint8_t* data, int offset) { return data[offset] | (data[offset + 1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 70000) return 0;
    const int length = static_cast<int>(size);
    if (check_song_image(data, length) != SONG_IMAGE_OK) return 0;
    require(length >= SONG_HEADER_SIZE && length <= FILE_BUFFER_SIZE);

    loaded = Song{};
    take_song_image(data, loaded);
    const int total = build_song_image(loaded, saved);

    int streams = 0;
    for (int t = 1; t <= TRACK_COUNT; ++t)
        streams += word_at(data, SONG_OFFSET_STREAM_LENGTH + 2 * t);
    require(total == SONG_HEADER_SIZE + streams);
    // The settings, the per-slot arrays and the streams come back byte for byte.
    require(std::memcmp(saved, data, 7) == 0);
    require(std::memcmp(saved + SONG_OFFSET_PLAY_ON, data + SONG_OFFSET_PLAY_ON,
                        static_cast<std::size_t>(total - SONG_OFFSET_PLAY_ON)) == 0);
    // Each name: its length and the characters it counts; the rest of the field is zero.
    for (int t = 0; t < SLOT_COUNT; ++t) {
        const int at = SONG_OFFSET_NAMES + t * SONG_NAME_FIELD_SIZE;
        require(saved[at] == data[at]);
        require(std::memcmp(saved + at + 1, data + at + 1, data[at]) == 0);
        for (int i = data[at]; i < TRACK_NAME_SIZE; ++i) require(saved[at + 1 + i] == 0);
    }
    for (int i = total; i < record_bytes(total); ++i) require(saved[i] == 0);

    // Loading the saved file gives the same file again.
    static std::uint8_t again[FILE_BUFFER_SIZE];
    require(check_song_image(saved, record_bytes(total)) == SONG_IMAGE_OK);
    static Song second;
    second = Song{};
    take_song_image(saved, second);
    require(build_song_image(second, again) == total);
    require(std::memcmp(again, saved, static_cast<std::size_t>(record_bytes(total))) == 0);

    // Whatever the streams hold, the export stays inside its buffer.
    const int midi = build_smf_image(loaded, exported, FILE_BUFFER_SIZE);
    require(midi >= SMF_HEADER_AND_CONDUCTOR_SIZE && midi <= FILE_BUFFER_SIZE);
    return 0;
}
