/*
 * Draws a box straight into text video memory, waits for a letter from the BIOS keyboard and turns
 * it into DOS's answer for the failed call. The cells under the box are kept in saved and put back
 * before returning. The DOS version must have been stored beforehand, as it decides whether Cancel
 * is offered.
 */
#include "disk_error.h"

#include <cstdint>

#include "api/pc.h"

namespace {

constexpr int TOP = 8;
constexpr int BOTTOM = 20;
constexpr int LEFT = 27;
constexpr int WIDTH = 26;  // the two side lines and 24 characters
// 13 rows: the two borders and 11 lines of text, which is the size of lines below.
constexpr int ROWS = BOTTOM - TOP + 1;
constexpr std::uint16_t ATTR = 0x07;

int dosMajor = 5;
// A fixed buffer keeps these cells off the stack of the interrupted call; it holds one box at a
// time.
std::uint16_t saved[ROWS][WIDTH];

// Mode 7 is monochrome text, whose memory starts at segment B000; colour text starts at B800.
std::uint16_t* screen() { return video_memory(bios_video_mode() == 7 ? 0xB000 : 0xB800); }

// When middle is given it must have at least 24 characters: they are read by index with no check
// for an end, so shorter texts are padded with blanks. A null middle repeats fill instead.
void put_row(std::uint16_t* video, int row, std::uint8_t leftChar, const char* middle,
             std::uint8_t fill, std::uint8_t rightChar) {
    std::uint16_t* cell = video + row * SCREEN_COLUMNS + LEFT;
    cell[0] = static_cast<std::uint16_t>(ATTR << 8 | leftChar);
    for (int i = 0; i < WIDTH - 2; ++i) {
        const auto ch = middle ? static_cast<std::uint8_t>(middle[i]) : fill;
        cell[1 + i] = static_cast<std::uint16_t>(ATTR << 8 | ch);
    }
    cell[WIDTH - 1] = static_cast<std::uint16_t>(ATTR << 8 | rightChar);
}

const char* error_line(int errorCode) {
    switch (errorCode) {
    case 0: return " Disk Write Protected.  ";
    case 2: return " Disk Drive Not Ready.  ";
    default: return " Unknown Disk Error.    ";
    }
}

}  // namespace

void remember_dos_version() {
    int minor = 0;
    dos_version(&dosMajor, &minor);
}

DosCriticalAnswer disk_error_handler(int errorCode, int /*drive*/) {
    std::uint16_t* video = screen();
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < WIDTH; ++c) saved[r][c] = video[(TOP + r) * SCREEN_COLUMNS + LEFT + c];
    // DOS accepts the fail answer from version 3 on. For older versions the line stays blank and C
    // is ignored below.
    const bool canFail = dosMajor >= 3;
    const char* lines[ROWS - 2] = {
        "     ===> HEY! <===     ",
        " Your Disk Drive is NOT ",
        "   responding at all.   ",
        "                        ",
        " The error looks like:  ",
        error_line(errorCode),
        " Tell me what to do...  ",
        "                        ",
        " Hit 'T' to Try Again   ",
        " Hit 'E' to ExitProgram ",
        canFail ? " Hit 'C' to Cancel      " : "                        ",
    };
    put_row(video, TOP, 0xD6, nullptr, 0xC4, 0xB7);
    for (int i = 0; i < ROWS - 2; ++i) put_row(video, TOP + 1 + i, 0xBA, lines[i], ' ', 0xBA);
    put_row(video, BOTTOM, 0xD3, nullptr, 0xC4, 0xBD);

    DosCriticalAnswer answer = DOS_CRITICAL_RETRY;
    for (;;) {
        // The low byte is the character and the high byte the scan code. Keys other than the
        // offered letters just loop.
        const int ch = bios_key_read() & 0xFF;
        if (ch == 'T' || ch == 't') {
            answer = DOS_CRITICAL_RETRY;
            break;
        }
        if (ch == 'E' || ch == 'e') {
            answer = DOS_CRITICAL_END;
            break;
        }
        if (canFail && (ch == 'C' || ch == 'c')) {
            answer = DOS_CRITICAL_FAIL;
            break;
        }
    }
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < WIDTH; ++c) video[(TOP + r) * SCREEN_COLUMNS + LEFT + c] = saved[r][c];
    return answer;
}
