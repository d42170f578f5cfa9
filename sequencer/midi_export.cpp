/*
 * Asks for a file name, builds the song's whole MIDI image in the shared file buffer, and only
 * then touches the disk, with one write.
 */
#include "midi_export.h"

#include <cstdio>

#include "api/dos.h"
#include "file_store.h"
#include "main_screen.h"
#include "smf_image.h"
#include "song.h"
#include "song_file.h"
#include "song_image.h"

namespace {

char exportNameText[SONG_FILE_NAME_SIZE + 1] = "MIDIFILE.MID";

}  // namespace

void export_midi_file() {
    if (!prompt_file_name(exportNameText, "e.g.  SONG1.MID")) return;
    std::uint8_t* buffer = file_buffer();
    const int total = build_smf_image(song, buffer, FILE_BUFFER_SIZE);
    // Refusing to overwrite leaves the old file as it was, since nothing has been written yet.
    if (file_exists(exportNameText) && !ask_overwrite()) return;
    // The length written is what record_bytes makes of the image size.
    if (write_whole_file(exportNameText, buffer, static_cast<unsigned>(record_bytes(total))) !=
        DOS_OK) {
        show_write_error();
        return;
    }
    take_stored_name(exportNameText, exportNameText);
    char message[SONG_FILE_NAME_SIZE + 32];
    std::snprintf(message, sizeof message, "Standard MIDI File %s saved!", exportNameText);
    show_status_message(message);
    hold_status_line();
}
