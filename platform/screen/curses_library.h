// ncursesw, loaded when a terminal screen is first opened instead of linked
// (machine/shared_library.h says why: a scripted run never draws on a terminal). The header
// gives the types; the functions and variables the screen uses are looked up once into this
// table, the variables as pointers to them.
#pragma once
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <string>

namespace vantor {

struct CursesLibrary {
    decltype(&::newterm) newterm = nullptr;
    decltype(&::set_term) setTerm = nullptr;
    decltype(&::delscreen) delscreen = nullptr;
    decltype(&::endwin) endwin = nullptr;
    decltype(&::def_prog_mode) defProgMode = nullptr;
    decltype(&::reset_prog_mode) resetProgMode = nullptr;
    decltype(&::resizeterm) resizeterm = nullptr;
    decltype(&::tigetstr) tigetstr = nullptr;
    decltype(&::typeahead) typeahead = nullptr;
    decltype(&::nonl) nonl = nullptr;
    decltype(&::leaveok) leaveok = nullptr;
    decltype(&::scrollok) scrollok = nullptr;
    decltype(&::clearok) clearok = nullptr;
    decltype(&::has_colors) hasColors = nullptr;
    decltype(&::start_color) startColor = nullptr;
    decltype(&::init_pair) initPair = nullptr;
    decltype(&::curs_set) cursSet = nullptr;
    decltype(&::setcchar) setcchar = nullptr;
    decltype(&::werase) werase = nullptr;
    decltype(&::wmove) wmove = nullptr;
    decltype(&::waddnstr) waddnstr = nullptr;
    decltype(&::wadd_wch) waddWch = nullptr;
    decltype(&::wrefresh) wrefresh = nullptr;
    // The library's variables (stdscr, curscr, COLS, LINES, COLORS, COLOR_PAIRS).
    WINDOW** standardScreen = nullptr;
    WINDOW** currentScreen = nullptr;
    int* cols = nullptr;
    int* lines = nullptr;
    int* colors = nullptr;
    int* colorPairs = nullptr;
};

// The library the build found, loaded on the first call and kept for the life of the process
// (every later call gives the same answer). Null with a one-line `why` that says what to install
// when it cannot be loaded or lacks a name.
const CursesLibrary* curses_library(std::string& why);

}  // namespace vantor
