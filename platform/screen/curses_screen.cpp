#include "screen/curses_screen.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/cp437.h"
#include "screen/curses_library.h"
#include "screen/terminal_guard.h"
#include "screen/text_attribute.h"

namespace vantor {

namespace {

constexpr int ROWS = 25;
constexpr int COLUMNS = 80;

// The glyphs are Unicode; ncursesw sends them in the locale's encoding, and code page 437's
// box drawing needs UTF-8. A locale that does not say UTF-8 (mostly the C locale, where nobody
// chose) is replaced by C.UTF-8 for character handling.
void choose_utf8_locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

const char* terminal_name() {
    const char* name = std::getenv("TERM");
    return name != nullptr ? name : "";
}

attr_t curses_attributes(const TerminalLook& t) {
    attr_t a = A_NORMAL;
    if (t.bold) a |= A_BOLD;
    if (t.reverse) a |= A_REVERSE;
    if (t.blink) a |= A_BLINK;
    if (t.underline) a |= A_UNDERLINE;
    if (t.invisible) a |= A_INVIS;
    return a;
}

// Programs hide the cursor with start line bit 5, with a start below the end, or by parking
// it off the screen. A cursor that starts near the top of the cell is a block; the normal one
// is an underline. Gives curs_set's 0, 1 or 2.
bool cursor_on_screen(const ScreenState& state) {
    return state.cursorRow >= 0 && state.cursorRow < ROWS && state.cursorColumn >= 0 &&
           state.cursorColumn < COLUMNS;
}

// What curses' macros on stdscr do (mvaddnstr, mvadd_wch), through the loaded library.
void put_text(const CursesLibrary& c, int row, int column, const char* text, int length) {
    if (c.wmove(*c.standardScreen, row, column) != ERR) c.waddnstr(*c.standardScreen, text, length);
}
void put_cell(const CursesLibrary& c, int row, int column, const cchar_t* cell) {
    if (c.wmove(*c.standardScreen, row, column) != ERR) c.waddWch(*c.standardScreen, cell);
}

int cursor_visibility(const ScreenState& state) {
    const bool hidden = (state.cursorStart & 0x20) != 0 || state.cursorStart > state.cursorEnd ||
                        !cursor_on_screen(state);
    return hidden ? 0 : (state.cursorStart <= 2 ? 2 : 1);
}

}  // namespace

CursesScreen::~CursesScreen() { close(); }

bool CursesScreen::open() {
    if (screen_ != nullptr) return true;
    std::FILE* out = nullptr;
    tty_ = std::fopen("/dev/tty", "r+e");  // not inherited by the DOS shell
    if (tty_ != nullptr) {
        out = tty_;
    } else if (isatty(STDOUT_FILENO)) {
        out = stdout;
    } else {
        std::fputs("vantor: no terminal to show the screen on; running without one\n", stderr);
        return false;
    }
    std::string why;
    curses_ = curses_library(why);
    if (curses_ == nullptr) {
        std::fprintf(stderr, "vantor: no screen: %s; running without one\n", why.c_str());
        if (tty_ != nullptr) std::fclose(tty_);
        tty_ = nullptr;
        return false;
    }
    const CursesLibrary& c = *curses_;
    choose_utf8_locale();
    screen_ = c.newterm(nullptr, out, out);
    if (screen_ == nullptr) {
        std::fprintf(stderr,
                     "vantor: the terminal type \"%s\" is unknown; running without a screen\n",
                     terminal_name());
        if (tty_ != nullptr) std::fclose(tty_);
        tty_ = nullptr;
        return false;
    }
    c.setTerm(screen_);
    // A terminal that cannot place the cursor (TERM=dumb, a printing terminal) would get a
    // scrolling mess: better no screen and a word why.
    const char* cursorAddress = c.tigetstr("cup");
    if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<char*>(-1)) {
        c.endwin();
        c.delscreen(screen_);
        screen_ = nullptr;
        if (tty_ != nullptr) std::fclose(tty_);
        tty_ = nullptr;
        std::fprintf(
            stderr, "vantor: a \"%s\" terminal cannot place the cursor; running without a screen\n",
            terminal_name());
        return false;
    }
    fd_ = fileno(out);
    terminal_guard::set_screen_fd(fd_);
    // The frontend reads the keyboard itself; ncurses must not look at the input, nor stop
    // an update because keys are waiting.
    c.typeahead(-1);
    c.nonl();
    c.leaveok(*c.standardScreen, FALSE);
    c.scrollok(*c.standardScreen, FALSE);
    colourMode_ = 0;
    if (c.hasColors() && c.startColor() == OK) {
        if (*c.colors >= 16 && *c.colorPairs >= colour_pairs_needed(16))
            colourMode_ = 16;
        else if (*c.colors >= 8 && *c.colorPairs >= colour_pairs_needed(8))
            colourMode_ = 8;
    }
    for (int pair = 1; pair < colour_pairs_needed(colourMode_); ++pair) {
        int fg = 0;
        int bg = 0;
        if (colour_pair_colours(pair, colourMode_, &fg, &bg)) {
            c.initPair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
    }
    valid_ = false;
    cursorVisibility_ = -1;
    return true;
}

void CursesScreen::close() {
    if (screen_ == nullptr) return;
    curses_->setTerm(screen_);
    curses_->cursSet(1);
    curses_->endwin();
    curses_->delscreen(screen_);
    screen_ = nullptr;
    terminal_guard::set_screen_fd(-1);
    if (tty_ != nullptr) std::fclose(tty_);
    tty_ = nullptr;
    fd_ = -1;
}

void CursesScreen::suspend() {
    if (screen_ == nullptr) return;
    curses_->defProgMode();
    curses_->cursSet(1);
    curses_->endwin();
    // The child starts on a blank screen, as the program hands it over under DOS (it clears
    // its screen for the shell), and on the full-screen page: the terminal's own page keeps
    // what the user had before the program started for the end, and the platform's start-up
    // notices under it are not shown to the child's user as if printed again.
    for (const char* capability : {"smcup", "clear"}) {
        const char* sequence = curses_->tigetstr(const_cast<char*>(capability));
        if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1) || fd_ < 0) continue;
        const ssize_t written = ::write(fd_, sequence, std::strlen(sequence));
        (void)written;
    }
    terminal_guard::set_screen_fd(-1);
}

void CursesScreen::resume() {
    if (screen_ == nullptr) return;
    curses_->resetProgMode();
    terminal_guard::set_screen_fd(fd_);
    curses_->clearok(*curses_->currentScreen, TRUE);
    valid_ = false;
    cursorVisibility_ = -1;
}

void CursesScreen::resized() {
    if (screen_ == nullptr) return;
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        curses_->resizeterm(size.ws_row, size.ws_col);
    }
    curses_->clearok(*curses_->currentScreen, TRUE);
    valid_ = false;
    tooSmallShown_ = false;
    cursorVisibility_ = -1;
}

void CursesScreen::show_too_small() {
    if (tooSmallShown_) return;
    const CursesLibrary& c = *curses_;
    const int columns = *c.cols;
    const int rows = *c.lines;
    c.werase(*c.standardScreen);
    const std::string lines[] = {
        "The screen needs 80 columns and 25 rows;",
        "this terminal has " + std::to_string(columns) + " x " + std::to_string(rows) + ".",
        "Please make it larger.",
    };
    const int top = rows > 3 ? (rows - 3) / 2 : 0;
    for (int i = 0; i < 3; ++i) {
        const int width = static_cast<int>(lines[i].size());
        put_text(c, top + i, columns > width ? (columns - width) / 2 : 0, lines[i].c_str(),
                 columns);
    }
    c.cursSet(0);
    cursorVisibility_ = 0;
    c.wrefresh(*c.standardScreen);
    tooSmallShown_ = true;
    valid_ = false;
}

bool CursesScreen::differs(const ScreenState& state) const {
    if (screen_ == nullptr || state.cells == nullptr) return false;
    if (tooSmallShown_) return false;  // nothing is drawn until the terminal grows
    if (!valid_ || (state.monochrome ? 1 : 0) != shownMonochrome_) return true;
    if (state.cursorRow != cursorRow_ || state.cursorColumn != cursorColumn_) return true;
    if (cursor_visibility(state) != cursorVisibility_) return true;
    return *state.cells != shown_;
}

void CursesScreen::set_cursor(const ScreenState& state) {
    const int visibility = cursor_visibility(state);
    if (visibility != cursorVisibility_) {
        curses_->cursSet(visibility);
        cursorVisibility_ = visibility;
    }
    if (cursor_on_screen(state))
        curses_->wmove(*curses_->standardScreen, state.cursorRow, state.cursorColumn);
    cursorRow_ = state.cursorRow;
    cursorColumn_ = state.cursorColumn;
}

bool CursesScreen::draw(const ScreenState& state, bool full) {
    if (screen_ == nullptr || state.cells == nullptr) return false;
    const CursesLibrary& c = *curses_;
    c.setTerm(screen_);
    if (*c.lines < ROWS || *c.cols < COLUMNS) {
        const bool first = !tooSmallShown_;
        show_too_small();
        return first;
    }
    if (tooSmallShown_) {
        c.werase(*c.standardScreen);
        tooSmallShown_ = false;
        full = true;
    }
    const std::uint8_t mono = state.monochrome ? 1 : 0;
    if (!valid_ || mono != shownMonochrome_) full = true;

    bool changed = false;
    const auto& cells = *state.cells;
    for (int i = 0; i < ROWS * COLUMNS; ++i) {
        if (!full && cells[i] == shown_[i]) continue;
        const auto character = static_cast<std::uint8_t>(cells[i] & 0xFF);
        const auto attribute = static_cast<std::uint8_t>(cells[i] >> 8);
        const CellLook look =
            state.monochrome ? mono_cell_look(attribute) : colour_cell_look(attribute);
        const TerminalLook shown = terminal_look(look, colourMode_);
        const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(character)), L'\0'};
        cchar_t cell;
        c.setcchar(&cell, text, curses_attributes(shown), static_cast<short>(shown.pair), nullptr);
        // Writing the bottom right cell reports an error (the cursor cannot advance past it),
        // but the cell is drawn.
        put_cell(c, i / COLUMNS, i % COLUMNS, &cell);
        shown_[i] = cells[i];
        changed = true;
    }
    valid_ = true;
    shownMonochrome_ = mono;

    const bool cursorMoved = state.cursorRow != cursorRow_ || state.cursorColumn != cursorColumn_;
    const int visibilityBefore = cursorVisibility_;
    set_cursor(state);
    if (changed || cursorMoved || cursorVisibility_ != visibilityBefore) {
        c.wrefresh(*c.standardScreen);
        return true;
    }
    return false;
}

}  // namespace vantor
