// The 80x25 text screen drawn on a real terminal with ncursesw: each cell's code page 437
// glyph in its attribute's colours, the cursor where the BIOS has it and in its shape. Only
// cells that differ from what was last drawn are sent. A terminal too small for 80x25 shows a
// message saying so instead of a garbled screen.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

struct screen;  // ncurses' SCREEN

namespace vantor {

struct CursesLibrary;

struct ScreenState {
    const std::array<std::uint16_t, 2000>* cells = nullptr;  // character low, attribute high
    bool monochrome = false;
    int cursorRow = 0;
    int cursorColumn = 0;
    std::uint8_t cursorStart = 6;
    std::uint8_t cursorEnd = 7;
};

class CursesScreen {
public:
    CursesScreen() = default;
    ~CursesScreen();
    CursesScreen(const CursesScreen&) = delete;
    CursesScreen& operator=(const CursesScreen&) = delete;

    // Takes the controlling terminal (or standard output when that is a terminal). False, with
    // one notice on standard error, when there is no usable terminal.
    bool open();
    void close();
    [[nodiscard]] bool is_open() const { return screen_ != nullptr; }

    // Draws what changed since the last draw (everything with `full`). True when anything
    // was sent to the terminal.
    bool draw(const ScreenState& state, bool full);
    // Whether a draw would send anything: a cell, the cursor or its shape differ from what
    // the terminal shows. Cheap (a compare of the 4000 bytes), for the idle wait to decide
    // whether the screen still has to be brought up to date.
    [[nodiscard]] bool differs(const ScreenState& state) const;

    // The terminal changed size (SIGWINCH): learn the new size; the next draw is full.
    void resized();
    // The terminal goes to a child process and comes back (its contents are then unknown).
    void suspend();
    void resume();

private:
    void show_too_small();
    void set_cursor(const ScreenState& state);

    const CursesLibrary* curses_ = nullptr;  // loaded by the first open
    screen* screen_ = nullptr;
    std::FILE* tty_ = nullptr;  // opened by us, closed by us; null when it is standard output
    int fd_ = -1;
    int colourMode_ = 0;  // 16: 16 colours, 8: 8 colours and bold for bright, 0: none
    bool valid_ = false;  // shown_ holds what the terminal shows
    bool tooSmallShown_ = false;
    int cursorVisibility_ = -1;
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    std::array<std::uint16_t, 2000> shown_{};
    std::uint8_t shownMonochrome_ = 2;  // neither: forces the first full draw
};

}  // namespace vantor
