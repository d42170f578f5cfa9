/*
 * Moves the song between memory and disk through one shared buffer, with the prompts and messages
 * around it. Saving asks for the name, builds the image, asks before replacing a file, writes
 * whole records and only then marks the song kept. Loading reads and checks the image before the
 * song is touched, then resets the run-time positions and updates the card. The buffer's content
 * lasts only until the next file image is built or read.
 */
#include "song_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "api/console.h"
#include "api/dos.h"
#include "colours.h"
#include "file_store.h"
#include "kits/text_screen.h"
#include "main_screen.h"
#include "menu_boxes.h"
#include "menu_keys.h"
#include "mpu_driver.h"
#include "rescue.h"
#include "song_image.h"

namespace {

constexpr unsigned ERROR_PAUSE_MS = 2000;
constexpr int FILE_NAME_FIELD = 12;  // an 8.3 name
constexpr int FULL_NAME_SIZE = SONG_PATH_SIZE + SONG_FILE_NAME_SIZE + 1;

char songPathText[SONG_PATH_SIZE + 1] = {};
char songDriveLetter = 0;

// One buffer for every file image: files are assembled and read whole.
std::uint8_t fileBuffer[FILE_BUFFER_SIZE];

// Runs on first use from either accessor, since an empty text means no path was set yet. The
// result, such as "C:", has no backslash, so DOS resolves names against the current folder of that
// drive.
void ensure_song_path() {
    if (songPathText[0] != '\0') return;
    songDriveLetter = current_drive_letter();
    songPathText[0] = songDriveLetter;
    songPathText[1] = ':';
    songPathText[2] = '\0';
}

// No separator is added, so the prefix must end in a colon or a backslash: "C:" and "SONG1.REC"
// give "C:SONG1.REC". `out` must hold FULL_NAME_SIZE bytes.
void full_name(char* out, const char* name) {
    std::snprintf(out, FULL_NAME_SIZE, "%s%s", song_path(), name);
}

void show_read_error() {
    show_status_message("Disk Read Error - Data Not Loaded...");
    scr_bell();
    con_delay_ms(ERROR_PAUSE_MS);
}

// One message for every track a load had to cut.
void show_cut_tracks(int cut) {
    char tracks[16] = {};
    int count = 0;
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        if ((cut & (1 << (t - 1))) == 0) continue;
        const std::size_t at = std::strlen(tracks);
        // Appends at the current end of the text: a mask of 5 (bits 0 and 2) gives "1, 3".
        std::snprintf(tracks + at, sizeof tracks - at, "%s%d", count > 0 ? ", " : "", t);
        ++count;
    }
    char message[80];
    // With all four tracks listed the text is 65 characters, so it still fits the status line
    // uncut.
    std::snprintf(message, sizeof message,
                  count == 1 ? "Track %s was damaged: cut after its last whole event"
                             : "Tracks %s were damaged: cut after their last whole events",
                  tracks);
    show_status_message(message);
    scr_bell();
    hold_status_line();
}

}  // namespace

// Works in place, as the write position never passes the read position: "my song.rec" becomes
// "MYSONG.REC". The cast matters because toupper is undefined for negative char values.
void normalise_entry(char* text) {
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in)
        if (*in != ' ') *out++ = static_cast<char>(std::toupper(static_cast<unsigned char>(*in)));
    *out = '\0';
}

std::uint8_t* file_buffer() { return fileBuffer; }

char* song_path() {
    ensure_song_path();
    return songPathText;
}

char& song_drive() {
    ensure_song_path();
    return songDriveLetter;
}

char current_drive_letter() { return static_cast<char>('A' + dos_current_drive()); }

void show_status_message(const char* text) {
    clear_status_line();
    // The status line holds 69 characters; a longer text is cut rather than run over the frame.
    char line[STATUS_LAST_COLUMN - STATUS_FIRST_COLUMN + 2] = {};
    std::memcpy(line, text, strnlen(text, sizeof line - 1));
    show_status(line);
}

bool prompt_file_name(char* name, const char* example) {
    MenuBox box;
    open_normal_box(box, 17, 3, 55, 8);
    scr_write(19, 5, "Enter New Filename?  ", colours.normalFg, colours.normalBg);
    scr_write(19, 6, example, colours.normalFg, colours.normalBg);
    scr_goto(40, 5);
    // Editing happens on a copy, so Esc leaves `name` as it was. The thirteenth byte stays zero,
    // which ends the text even when strncpy fills all twelve.
    char entry[FILE_NAME_FIELD + 1] = {};
    std::strncpy(entry, name, FILE_NAME_FIELD);
    const bool accepted = scr_line_input(entry, FILE_NAME_FIELD);
    if (accepted) {
        normalise_entry(entry);
        std::strcpy(name, entry);
    }
    close_box(box);
    return accepted;
}

bool ask_overwrite() {
    clear_status_line();
    set_normal_colours();
    scr_goto(STATUS_FIRST_COLUMN, STATUS_ROW);
    scr_write_at_cursor("Overwrite existing file (Y/N)? ");
    const std::uint16_t key = scr_read_key();
    // The low byte is the character and serves only for the echo; the answer is decided by scan
    // code, so the case of the letter does not matter.
    const char typed[2] = {static_cast<char>(key & 0xFF), '\0'};
    if (typed[0] >= 0x20 && typed[0] < 0x7F) scr_write_at_cursor(typed);
    const std::uint8_t scan = scr_scan_code(key);
    return scan == KEY_Y || scan == KEY_ENTER;
}

void show_write_error() {
    show_status_message("Disk Write Error - Data Not Saved...");
    scr_bell();
    con_delay_ms(ERROR_PAUSE_MS);
}

void take_stored_name(char* name, const char* path) {
    DosFind find;
    if (dos_find_first(path, DOS_ATTR_NORMAL, &find) != DOS_OK) return;
    dos_find_close(&find);
    // Index just past the last separator: 9 for "D:\SONGS\LONG.REC", 0 for a bare name. Only the
    // text from there on is replaced.
    std::size_t folder = 0;
    for (std::size_t i = 0; name[i] != '\0'; ++i)
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') folder = i + 1;
    std::snprintf(name + folder, SONG_FILE_NAME_SIZE + 1 - folder, "%s", find.name);
}

void save_song_file() {
    if (!prompt_file_name(song.songFileName, "e.g.  SONG1.REC")) return;
    const int total = build_song_image(song, fileBuffer);
    char path[FULL_NAME_SIZE];
    full_name(path, song.songFileName);
    if (file_exists(path) && !ask_overwrite()) return;
    // The image was built in a cleared buffer, so rounding up to whole records writes zeros after
    // the content.
    if (write_whole_file(path, fileBuffer, static_cast<unsigned>(record_bytes(total))) != DOS_OK) {
        show_write_error();
        return;
    }
    // Has to precede the message, which then shows the name as DOS stored it.
    take_stored_name(song.songFileName, path);
    mark_song_kept();
    char message[SONG_FILE_NAME_SIZE + 16];
    std::snprintf(message, sizeof message, "File %s saved!", song.songFileName);
    show_status_message(message);
    hold_status_line();
}

void load_song_file(const char* name) {
    char path[FULL_NAME_SIZE];
    full_name(path, name);
    unsigned size = 0;
    bool longer = false;
    const int code = read_whole_file(path, fileBuffer, FILE_BUFFER_SIZE, &size, &longer);
    // The order matters: the image is checked only after a successful read, and returning here is
    // what keeps the old song intact.
    if (code != DOS_OK || longer ||
        check_song_image(fileBuffer, static_cast<int>(size)) != SONG_IMAGE_OK) {
        show_read_error();
        return;
    }
    const int cut = take_song_image(fileBuffer, song);
    // The record buffer is the empty stream the load left, whatever the file's flag says:
    // its positions point at that stream, not at an earlier take's bytes.
    song.streamPos[RECORD_SLOT] = 2;
    song.measureNow[RECORD_SLOT] = 1;
    // Tracks start at index 1, the first byte to hand to the card, while the record slot above
    // stands on its data end.
    for (int t = 1; t <= TRACK_COUNT; ++t) {
        song.streamPos[t] = 1;
        song.measureNow[t] = 1;
    }
    apply_card_settings();
    std::snprintf(song.songFileName, sizeof song.songFileName, "%s", name);
    mark_song_kept();
    if (cut != 0) show_cut_tracks(cut);
}
