// Record and playback: the user plays a few notes into the card in its intelligent mode, the
// card's record stream is kept in a buffer, and then played back to MIDI OUT by answering the
// card's track data requests from it.
#include <cstdint>
#include <memory>
#include <new>

#include "api/console.h"
#include "cardtest.h"
#include "mpudrv/mpu_regs.h"
#include "mpudrv/mpudrv.h"
#include "record_stream.h"

namespace {
constexpr int RING_CLEAR_READS = 256;
constexpr unsigned SETTLE_MS = 500;  // lets the card finish what it sends after a stop
constexpr unsigned CLOSING_POLL_MS = 100;
// The card sends its closing 0xFC as soon as recording stops; three seconds is ample and
// keeps a card that never sends it from hanging the test.
constexpr int CLOSING_POLLS = 30;
constexpr std::uint8_t TRACK1_REQUEST = 0xF0;
// Two clock-to-host bytes per beat (rate 0xF0 on 24 clocks a beat) and four beats a measure.
constexpr int CLOCKS_PER_BEAT = 2;
constexpr int CLOCKS_PER_MEASURE = 8;

// Taken from the heap once, when the first run starts, and kept until the program ends.
std::unique_ptr<std::uint8_t[]> recordBytes;

void command_with_data(std::uint8_t command, std::uint8_t data) {
    mpu_cmd(command);
    mpu_put(data);
}

int measure_of(unsigned clockCount) {
    return static_cast<int>(clockCount / CLOCKS_PER_MEASURE) + 1;
}
int beat_of(unsigned clockCount) {
    return static_cast<int>((clockCount % CLOCKS_PER_MEASURE) / CLOCKS_PER_BEAT) + 1;
}

// Keyboard only: the card's thru would sound every note twice on the keyboard's own module.
void offer_thru_off() {
    new_screen();
    mpu_cmd(MPU_CMD_RESET);
    mpu_cmd(MPU_CMD_ALL_THRU_OFF);
    mpu_cmd(MPU_CMD_THRU_OFF);
    con_puts("MIDI Thru is now off.\n\n");
    if (!ask("Can you hear any sounds when you play the keyboard? (Y/N):")) {
        con_puts("\n\nTurning MIDI Thru back on.\n\n");
        mpu_cmd(MPU_CMD_RESET);  // a reset turns thru back on
        prompt("Press any key to continue, ESC to abort.");
    }
}

void record(RecordBuffer& take) {
    for (int i = 0; i < RING_CLEAR_READS; ++i) mpu_get();
    command_with_data(MPU_CMD_CLOCKS_PER_BEAT, 0x18);
    command_with_data(MPU_CMD_BEATS_PER_MEASURE, 0x04);
    command_with_data(MPU_CMD_CLOCK_TO_HOST_RATE, 0xF0);
    mpu_cmd(MPU_CMD_MEASURE_END_OFF);
    mpu_cmd(MPU_CMD_CLOCK_TO_HOST_ON);
    mpu_cmd(MPU_CMD_METRONOME_ON);
    mpu_cmd(MPU_CMD_START_RECORD);

    unsigned clockCount = 0;
    // A full buffer ends the take as the user's key would.
    while (!key_ready() && !take.full) {
        int byte = mpu_get();
        if (byte < 0) continue;
        if (byte == MPU_MSG_CLOCK_TO_HOST) {
            con_printf("Recording measure %d, beat %d.\r", measure_of(clockCount),
                       beat_of(clockCount));
            clockCount = (clockCount + 1) & 0xFFFF;
        } else {
            record_append(take, static_cast<std::uint8_t>(byte));
        }
    }

    mpu_cmd(MPU_CMD_STOP_RECORD);
    mpu_cmd(MPU_CMD_CLOCK_TO_HOST_OFF);
    con_delay_ms(SETTLE_MS);
    for (int polls = 0; polls < CLOSING_POLLS;) {
        int byte = mpu_get();
        if (byte < 0) {
            con_delay_ms(CLOSING_POLL_MS);
            ++polls;
            continue;
        }
        if (byte == MPU_MSG_CLOCK_TO_HOST) continue;
        record_append(take, static_cast<std::uint8_t>(byte));
        if (byte == MPU_MSG_ALL_END) break;
    }
    record_close(take);

    // Playback is to be heard without the keyboard's own notes echoed through the card.
    mpu_cmd(MPU_CMD_RESET);
    mpu_cmd(MPU_CMD_ALL_THRU_OFF);
    mpu_cmd(MPU_CMD_THRU_OFF);
}

void play(const RecordBuffer& take) {
    command_with_data(MPU_CMD_CLOCK_TO_HOST_RATE, 0xF0);
    command_with_data(MPU_CMD_ACTIVE_TRACKS, 0x01);
    mpu_cmd(MPU_CMD_CLEAR_PLAY_COUNTERS);
    mpu_cmd(MPU_CMD_CLEAR_PLAY_MAP);
    mpu_cmd(MPU_CMD_CLOCK_TO_HOST_ON);
    mpu_cmd(MPU_CMD_START_PLAY);

    unsigned clockCount = 0;
    PlayCursor cursor;
    bool ended = false;
    while (!ended && !key_ready()) {
        int byte = mpu_get();
        if (byte < 0) continue;
        if (byte != TRACK1_REQUEST) {
            con_printf("Playing back measure %d, beat %d.\r", measure_of(clockCount),
                       beat_of(clockCount));
            clockCount = (clockCount + 1) & 0xFFFF;
            continue;
        }
        PlayAnswer answer = play_next(take.bytes, take.length, cursor);
        for (int i = 0; i < answer.count; ++i) mpu_put(answer.bytes[i]);
        ended = answer.ended;
    }

    // Stop play with MIDI Stop: the card turns off every note it played (a key pressed in the
    // middle of a note would leave it sounding) and whatever follows MIDI OUT stops too.
    mpu_cmd(MPU_CMD_CLOCK_TO_HOST_OFF);
    mpu_cmd(MPU_CMD_STOP_PLAY);
    con_delay_ms(SETTLE_MS);
    while (mpu_get() != -1) {}
    mpu_cmd(MPU_CMD_RESET);
}

void run_record_and_play() {
    new_screen();
    prompt("Press any key to start recording.");
    con_puts("\rPress any key to stop recording. \n\n");

    if (!recordBytes) recordBytes.reset(new (std::nothrow) std::uint8_t[RECORD_SIZE]);
    if (!recordBytes) {
        con_puts("\n\nNot enough memory for the Record/Playback test.\n\n\n\n");
        prompt("Press any key to continue, ESC to abort.");
        return;
    }
    RecordBuffer take;
    take.bytes = recordBytes.get();
    record(take);

    if (key_ready() && read_key() == KEY_ESC) {
        con_clear_screen();
        cleanup_end();
    }
    if (take.full) con_puts("\n\nThe record buffer is full; recording stopped.");
    con_printf("\n\n%d bytes recorded\n\n", take.length);

    prompt("Press any key to playback.");
    con_puts("\rPress any key to stop playback. \n\n");
    play(take);

    if (key_ready() && read_key() == KEY_ESC) {
        con_clear_screen();
        cleanup_end();
    }
    if (ask("\n\n\nDid it playback correctly? (Y/N):")) {
        con_puts("\n\nRecord and playback OK!\n\n\n\n");
    } else {
        testFailed = true;
        con_puts(
            "\n\n\nRecord and playback failed!\nPlease check your connections and IRQ/interrupt "
            "settings.  You may need to\nselect a different IRQ/interrupt.\n\n\n\n");
    }
    prompt("Press any key to continue, ESC to abort.");
}
}  // namespace

void test_record_and_play() {
    new_screen();
    con_puts("Now ready to test RECORD and PLAY.\n\n");
    if (!ask("\nDo you have a MIDI synthesizer? (Y/N):")) {
        con_puts("\n\nSkipping Record/Playback test.\n\n\n\n");
        prompt("\n\n\n\nPress any key to continue, ESC to abort.");
        return;
    }
    if (ask("\nDo you have a seperate keyboard and tone module? (Y/N):")) {
        con_puts("\n\nHook up your keyboard and module like this:\n");
        print_keyboard_and_module_diagram();
        prompt("");
    } else {
        con_puts("\n\nHook up your keyboard like this:\n");
        print_keyboard_diagram();
        prompt("Press any key to continue, ESC to abort.");
        offer_thru_off();
    }
    run_record_and_play();
}
