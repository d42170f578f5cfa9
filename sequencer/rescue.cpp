#include "rescue.h"

#include <cstdio>
#include <cstring>

#include "api/dos.h"
#include "api/program.h"
#include "event_editor.h"
#include "file_store.h"
#include "main_screen.h"
#include "recorder.h"
#include "song.h"
#include "song_file.h"
#include "song_image.h"

namespace {

constexpr int FULL_NAME_SIZE = SONG_PATH_SIZE + SONG_FILE_NAME_SIZE + 1;

// The song file image as last kept, and whether a take came since.
std::uint8_t keptImage[FILE_BUFFER_SIZE];
int keptLength = -1;
bool takeSinceKept = false;

// Kept off the stack: the rescue runs while the program is being ended.
std::uint8_t imageNow[FILE_BUFFER_SIZE];
Song rescued;

// A take under way when the program is ended (the terminal closed mid-take) is closed in the
// copy where it stands, as a take cut at the buffer's end is: a no-operation timing byte and
// the data end after the last whole item. True when the copy's record buffer then holds it.
bool close_open_take(Song& copy) {
    if (!recorder_take_open() || copy.streamPos[RECORD_SLOT] <= 1) return false;
    close_take_in(copy);
    copy.hasData[RECORD_SLOT] = 1;
    return true;
}

// The record buffer's take, when it is a whole stream, goes into the first empty track of the
// rescued copy, as Copy 0 would put it: the song file has no room of its own for it.
void keep_take_in(Song& copy) {
    if (!copy.hasData[RECORD_SLOT]) return;
    const int end = copy.streamPos[RECORD_SLOT];
    if (end < 2 || end > STREAM_SIZE || copy.trackStream[RECORD_SLOT][end - 1] != MARK_DATA_END)
        return;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        if (copy.hasData[t] || copy.streamLength[t] > 2) continue;
        std::memcpy(copy.trackStream[t], copy.trackStream[RECORD_SLOT], STREAM_SIZE);
        std::strcpy(copy.trackName[t], "Recorder Track");
        copy.playOn[t] = 1;
        copy.loopOn[t] = 0;
        copy.measureCount[t] = static_cast<std::uint16_t>(copy.measureNow[RECORD_SLOT] - 1);
        copy.streamLength[t] = static_cast<std::uint16_t>(end);
        copy.hasData[t] = 1;
        return;
    }
}

// The name the last rescue was written under.
char rescueName[FULL_NAME_SIZE];

void rescue_on_signal(int signal) {
    const int result = write_rescue_file();
    if (result == RESCUE_UNCHANGED) return;
    if (result == DOS_OK) {
        std::fprintf(stderr, "sequencer: ended by signal %d; the unsaved song was written to %s\n",
                     signal, rescueName);
    } else {
        // Said all the same: the user must not take the silence for a song that was kept.
        std::fprintf(stderr,
                     "sequencer: ended by signal %d; the unsaved song could not be written to %s "
                     "(%s) and is lost\n",
                     signal, rescueName, dos_error_text(result));
    }
}

}  // namespace

void mark_song_kept() {
    keptLength = build_song_image(song, keptImage);
    takeSinceKept = false;
}

void note_new_take() { takeSinceKept = true; }

bool song_changed(const Song& now) {
    if (takeSinceKept) return true;
    const int length = build_song_image(now, imageNow);
    return length != keptLength ||
           std::memcmp(imageNow, keptImage, static_cast<std::size_t>(length)) != 0;
}

void install_rescue() { dos_set_signal_end(rescue_on_signal); }

void rescue_file_name(char* out, int size) {
    char base[SONG_FILE_NAME_SIZE + 1];
    std::snprintf(base, sizeof base, "%s", song.songFileName);
    if (char* dot = std::strchr(base, '.')) *dot = '\0';
    std::snprintf(out, static_cast<std::size_t>(size), "%s%s%s", song_path(), base,
                  RESCUE_EXTENSION);
    // An earlier rescue that has not been opened yet is kept: the next one takes the base cut
    // to seven characters and a digit (NEW1.RES, NEW2.RES, ...), the ninth is written over.
    base[7] = '\0';
    const std::size_t digitAt = std::strlen(base);
    base[digitAt + 1] = '\0';
    for (char digit = '1'; digit <= '9' && file_exists(out); ++digit) {
        base[digitAt] = digit;
        std::snprintf(out, static_cast<std::size_t>(size), "%s%s%s", song_path(), base,
                      RESCUE_EXTENSION);
    }
}

int write_rescue_file() {
    // A track open in the event editor is held by the editor, not by its stream.
    rescued = song;
    editor_track_into(rescued);
    const bool takeUnderWay = close_open_take(rescued);
    if (!takeUnderWay && !song_changed(rescued)) return RESCUE_UNCHANGED;
    if (takeUnderWay || takeSinceKept) keep_take_in(rescued);
    const int length = build_song_image(rescued, imageNow);
    rescue_file_name(rescueName, sizeof rescueName);
    return write_whole_file(rescueName, imageNow, static_cast<unsigned>(record_bytes(length)));
}

void announce_rescue_files() {
    char pattern[FULL_NAME_SIZE];
    std::snprintf(pattern, sizeof pattern, "%s*%s", song_path(), RESCUE_EXTENSION);
    DosFind find;
    if (dos_find_first(pattern, DOS_ATTR_NORMAL, &find) != DOS_OK) return;
    dos_find_close(&find);
    char message[80];
    std::snprintf(message, sizeof message, "Rescue file %s is here: rename it to .REC to open it",
                  find.name);
    show_status_message(message);
    hold_status_line();
}
