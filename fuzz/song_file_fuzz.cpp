// The song-file loader on arbitrary bytes, and what the program then does with what it
// accepted. The checks never read outside the bytes given; an accepted file is taken without
// writing outside the song, every track comes out a well-formed stream whose fields match it,
// a file with whole streams saves back the same in every byte that has a meaning, and a saved
// file loads back to itself. The song is then played for a while as the card asks for it,
// every answer a whole item from inside the stream's stored length and no notice of a byte
// that fits no rule, and exported: every event of every track with data reaches its chunk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "card_link.h"
#include "play_track.h"
#include "smf_image.h"
#include "song.h"
#include "song_image.h"

namespace {

Song loaded;
std::uint8_t saved[FILE_BUFFER_SIZE];
std::uint8_t exported[FILE_BUFFER_SIZE];

constexpr int PLAY_REQUESTS = 3000;  // a few seconds of dense playback, loops included

std::vector<std::uint8_t> sentToCard;
int notices = 0;

void require(bool condition) {
    if (!condition) std::abort();
}

int word_at(const std::uint8_t* data, int offset) { return data[offset] | (data[offset + 1] << 8); }

// The items of a stream from index 1 to its data end: counts of channel messages and measure
// ends. The stream must be whole at exactly its stored length.
struct Items {
    int messages = 0;
    int measures = 0;
};
Items walk_whole(const Song& s, int t) {
    Items items;
    const std::uint8_t* stream = s.trackStream[t];
    int i = 1;
    for (;;) {
        require(i + 1 <= s.streamLength[t]);
        if (stream[i - 1] <= MAX_TIMING_BYTE && stream[i] == MARK_DATA_END) {
            require(i + 1 == s.streamLength[t]);
            return items;
        }
        const int length = stream_item_length(stream, i);
        require(length > 0 && i + length - 1 <= s.streamLength[t]);
        for (int d = 2; d < length; ++d) require(stream[i - 1 + d] < 0x80);
        if (length >= 3) ++items.messages;
        if (length == 2 && stream[i] == MARK_MEASURE_END) ++items.measures;
        i += length;
    }
}

void send_to_card(std::uint8_t b) { sentToCard.push_back(b); }
std::uint8_t nothing_from_card() { return 0xFF; }
void notice(const char* text) {
    if (!(text[0] == '\a' && text[1] == '\0')) ++notices;
}

// Plays the song the way the card asks: one request at a time for the active tracks that have
// not ended, round robin. Each answer is a whole item and the read index stays inside the
// stored stream.
void play_for_a_while(Song& s) {
    song = s;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        song.streamPos[t] = 1;
        song.measureNow[t] = 1;
    }
    play_position_reset();
    engine.recordMode = 0;
    bool ended[TRACK_COUNT + 1] = {};
    int heardMost = 1;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        const int counted = song.measureCount[t] + 1;
        if (song.playOn[t] && counted > heardMost) heardMost = counted;
    }
    for (int request = 0; request < PLAY_REQUESTS; ++request) {
        const int t = request % TRACK_COUNT + 1;
        if (!song.playOn[t] || ended[t]) continue;
        sentToCard.clear();
        play_track(t);
        require(song.streamPos[t] >= 1 && song.streamPos[t] <= song.streamLength[t]);
        const std::size_t n = sentToCard.size();
        require(n >= 1 && n <= 4);
        if (n == 1) {
            require(sentToCard[0] == MARK_OVERFLOW);
            continue;
        }
        require(sentToCard[0] <= MAX_TIMING_BYTE);
        const std::uint8_t second = sentToCard[1];
        if (second == MARK_DATA_END) {
            require(n == 2);
            ended[t] = true;
        } else if (second == MARK_MEASURE_END || second == MARK_OVERFLOW) {
            require(n == 2);
        } else {
            require(second >= 0x80 && second <= 0xEF);
            require(static_cast<int>(n) == 2 + channel_data_count(second));
            for (std::size_t d = 2; d < n; ++d) require(sentToCard[d] < 0x80);
        }
    }
    require(notices == 0);
    // Without loops the field never passes the song's last measure.
    bool looping = false;
    for (int t = 1; t <= TRACK_COUNT; ++t) looping = looping || (song.playOn[t] && song.loopOn[t]);
    if (!looping) require(heard_measure() <= heardMost);
}

// Reads the exported file back: its header, the conductor, then one chunk per track with
// data, each holding one event per channel message of the stream and its end of track.
void check_export(const Song& s, int total) {
    require(total >= SMF_HEADER_AND_CONDUCTOR_SIZE && total <= FILE_BUFFER_SIZE);
    require(std::memcmp(exported, "MThd", 4) == 0);
    int chunks = 0;
    for (int t = 1; t <= TRACK_COUNT; ++t) chunks += s.hasData[t];
    require(exported[11] == chunks + 1);
    int at = SMF_HEADER_AND_CONDUCTOR_SIZE;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        if (!s.hasData[t]) continue;
        require(std::memcmp(exported + at, "MTrk", 4) == 0);
        const int length = (exported[at + 4] << 24) | (exported[at + 5] << 16) |
                           (exported[at + 6] << 8) | exported[at + 7];
        const int end = at + 8 + length;
        require(end <= total);
        int i = at + 8;
        int events = 0;
        for (;;) {
            int varBytes = 0;
            while (exported[i] & 0x80) {
                ++i;
                ++varBytes;
                require(varBytes < 4 && i < end);
            }
            ++i;
            require(i < end);
            const std::uint8_t status = exported[i];
            if (status == 0xFF) {
                require(exported[i + 1] == 0x2F && exported[i + 2] == 0 && i + 3 == end);
                break;
            }
            require(status >= 0x80 && status <= 0xEF);
            i += 1 + channel_data_count(status);
            require(i < end);
            ++events;
        }
        require(events == walk_whole(s, t).messages);
        at = end;
    }
    require(at == total);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 70000) return 0;
    const int length = static_cast<int>(size);
    if (check_song_image(data, length) != SONG_IMAGE_OK) return 0;
    require(length >= SONG_HEADER_SIZE && length <= FILE_BUFFER_SIZE);
    cardLink.sendData = send_to_card;
    cardLink.readData = nothing_from_card;
    cardLink.writeAtCursor = notice;
    notices = 0;

    // Opened over an earlier song: every track a whole stream, its fields matching it, and no
    // byte of the earlier song left anywhere in the buffers.
    loaded = Song{};
    std::memset(loaded.trackStream, 0xF4, sizeof loaded.trackStream);
    const int cut = take_song_image(data, loaded);
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        const Items items = walk_whole(loaded, t);
        require(items.measures == loaded.measureCount[t]);
        const int stored = word_at(data, SONG_OFFSET_STREAM_LENGTH + 2 * t);
        if ((cut & (1 << (t - 1))) == 0) require(loaded.streamLength[t] == stored);
        const int fromFile = stored > loaded.streamLength[t] ? stored : loaded.streamLength[t];
        for (int i = fromFile; i < STREAM_SIZE; ++i) require(loaded.trackStream[t][i] == 0);
    }
    require(loaded.trackStream[RECORD_SLOT][0] == 0x00);
    require(loaded.trackStream[RECORD_SLOT][1] == MARK_DATA_END);
    for (int i = 2; i < STREAM_SIZE; ++i) require(loaded.trackStream[RECORD_SLOT][i] == 0);

    const int total = build_song_image(loaded, saved);
    if (cut == 0) {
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
    }
    for (int i = total; i < record_bytes(total); ++i) require(saved[i] == 0);

    // Loading the saved file gives the same file again, with nothing cut.
    static std::uint8_t again[FILE_BUFFER_SIZE];
    require(check_song_image(saved, record_bytes(total)) == SONG_IMAGE_OK);
    static Song second;
    second = Song{};
    require(take_song_image(saved, second) == 0);
    require(build_song_image(second, again) == total);
    require(std::memcmp(again, saved, static_cast<std::size_t>(record_bytes(total))) == 0);

    play_for_a_while(loaded);

    const int midi = build_smf_image(loaded, exported, FILE_BUFFER_SIZE);
    check_export(loaded, midi);
    return 0;
}
