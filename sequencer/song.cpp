/*
 * Holds the song and the engine flags, and does the work that empties, fills or measures whole
 * slots. A take grows in slot 0 and is copied from there to a track. Streams are read item by
 * item: stream_item_length sizes one item from its first two bytes, and close_stream steps through
 * a stream with it, counting measure ends and closing a stream that breaks off.
 */
#include "song.h"

#include <cstring>

Song song;
EngineFlags engine;

void clear_slot(int t) {
    song.trackStream[t][0] = 0x00;
    song.trackStream[t][1] = MARK_DATA_END;
    song.trackName[t][0] = '\0';
    song.playOn[t] = 0;
    song.channelizeOn[t] = 0;
    song.transposeOn[t] = 0;
    song.velocityOn[t] = 0;
    song.channel[t] = -1;
    song.transposeBy[t] = 0;
    song.velocityBy[t] = 0;
    song.loopOn[t] = 0;
    song.measureCount[t] = 0;
    song.streamLength[t] = 2;
    song.hasData[t] = 0;
}

void new_song() {
    for (int t = 0; t < SLOT_COUNT; ++t) clear_slot(t);
    song.tempo = 100;
    song.beatsPerMeasure = 4;
    song.beatUnit = 4;
    song.thruOn = 1;
    song.bendersOn = 1;
    song.realTimeOn = 0;
    song.midiSync = 0;
    engine.recordMode = 0;
    engine.recordFull = 0;
    song.metronomeRecord = 1;
    song.metronomePlay = 0;
    for (int t = 0; t < SLOT_COUNT; ++t) song.measureNow[t] = 1;
    std::strcpy(song.songFileName, "NEW.REC");
}

void save_take_to_track(int t) {
    std::memcpy(song.trackStream[t], song.trackStream[RECORD_SLOT], STREAM_SIZE);
    song.playOn[t] = 1;
    // measureNow starts at 1, so a take with four measure-end marks stands at 5 and stores 4.
    song.measureCount[t] = static_cast<std::uint16_t>(song.measureNow[RECORD_SLOT] - 1);
    // The record position must already stand on the closing 0xFC, because its 1-based index is
    // taken as the length: 2 for the empty stream 0x00 0xFC.
    song.streamLength[t] = song.streamPos[RECORD_SLOT];
    song.hasData[t] = 1;
}

std::uint8_t active_track_mask() {
    std::uint8_t mask = 0;
    for (int t = 1; t <= TRACK_COUNT; ++t)
        if (song.playOn[t]) mask |= static_cast<std::uint8_t>(1 << (t - 1));
    return mask;
}

bool any_track_has_data() {
    for (int t = 1; t <= TRACK_COUNT; ++t)
        if (song.hasData[t]) return true;
    return false;
}

int channel_data_count(std::uint8_t status) { return (status >= 0xC0 && status <= 0xDF) ? 1 : 2; }

int stream_item_length(const std::uint8_t* stream, int i) {
    if (i < 1 || i > STREAM_SIZE) return 0;
    const std::uint8_t b = stream[i - 1];
    // Tested before the 0xF0 check below, which would otherwise refuse the lone 0xF8.
    if (b == MARK_OVERFLOW) return 1;
    if (b >= 0xF0 || i + 1 > STREAM_SIZE) return 0;
    const std::uint8_t n = stream[i];
    // Status 0x90 gives 4 and 0xC0 gives 3. The data bytes are not looked at and may lie past the
    // stream's end, so the caller has to check both.
    if (n >= 0x80 && n <= 0xEF) return 2 + channel_data_count(n);
    if (n == MARK_MEASURE_END || n == MARK_OVERFLOW) return 2;
    return 0;
}

StreamWalk close_stream(std::uint8_t* stream, int length) {
    if (length > STREAM_SIZE) length = STREAM_SIZE;
    StreamWalk walk;
    int i = 1;
    int lastStart = 1;  // where the last whole item starts
    bool lastWasMark = false;
    for (;;) {
        if (i + 1 <= length && stream[i - 1] <= MAX_TIMING_BYTE && stream[i] == MARK_DATA_END) {
            // A data end before the stored length: the bytes after it were never the
            // stream's, and the stream ends where its own data end says.
            walk.whole = i + 1 == length;
            walk.length = i + 1;
            return walk;
        }
        const int item = stream_item_length(stream, i);
        if (item == 0 || i + item - 1 > length) break;
        bool dataGood = true;
        for (int d = 2; d < item; ++d) dataGood = dataGood && stream[i - 1 + d] < 0x80;
        if (!dataGood) break;
        lastStart = i;
        lastWasMark = item == 2 && stream[i] == MARK_MEASURE_END;
        if (lastWasMark) ++walk.measures;
        i += item;
    }
    walk.whole = false;
    int end = i - 1;  // the last whole item ends here
    if (end + 2 > STREAM_SIZE) {
        // No room for the closing pair: the last item goes too.
        end = lastStart - 1;
        if (lastWasMark) --walk.measures;
    }
    // With length 7, the bytes 00 90 3C 40 00 90 3C hold one whole item; the second would need
    // index 8. So end is 4, the closing pair goes to indexes 5 and 6, and the length becomes 6.
    stream[end] = 0x00;
    stream[end + 1] = MARK_DATA_END;
    walk.length = end + 2;
    return walk;
}
