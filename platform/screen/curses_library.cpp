/*
 * Fills a table of ncursesw functions and variables from a shared library opened at run time, all
 * or nothing. curses_library passes load to loaded_once; load opens the library, then looks up
 * each name, and a failure at either step gives null.
 */
#include "screen/curses_library.h"

#include <memory>

#include "machine/shared_library.h"

namespace vantor {

namespace {
std::unique_ptr<CursesLibrary> load(std::string& why) {
    SharedLibrary file("ncursesw", NCURSESW_LIBRARY, NCURSESW_INSTALL_HINT);
    if (!file.open(why)) return nullptr;
    auto lib = std::make_unique<CursesLibrary>();
    auto& f = *lib;
    // The chain stops at the first name not found, so later lookups cannot overwrite why. A member
    // added to CursesLibrary needs its lookup here, or it stays null in a table that counts as
    // complete.
    const bool complete =
        file.find("newterm", f.newterm, why) && file.find("set_term", f.setTerm, why) &&
        file.find("delscreen", f.delscreen, why) && file.find("endwin", f.endwin, why) &&
        file.find("def_prog_mode", f.defProgMode, why) &&
        file.find("reset_prog_mode", f.resetProgMode, why) &&
        file.find("resizeterm", f.resizeterm, why) && file.find("tigetstr", f.tigetstr, why) &&
        file.find("typeahead", f.typeahead, why) && file.find("nonl", f.nonl, why) &&
        file.find("leaveok", f.leaveok, why) && file.find("scrollok", f.scrollok, why) &&
        file.find("clearok", f.clearok, why) && file.find("has_colors", f.hasColors, why) &&
        file.find("start_color", f.startColor, why) && file.find("init_pair", f.initPair, why) &&
        file.find("curs_set", f.cursSet, why) && file.find("setcchar", f.setcchar, why) &&
        file.find("werase", f.werase, why) && file.find("wmove", f.wmove, why) &&
        file.find("waddnstr", f.waddnstr, why) && file.find("wadd_wch", f.waddWch, why) &&
        file.find("wrefresh", f.wrefresh, why) && file.find("stdscr", f.standardScreen, why) &&
        file.find("curscr", f.currentScreen, why) && file.find("COLS", f.cols, why) &&
        file.find("LINES", f.lines, why) && file.find("COLORS", f.colors, why) &&
        file.find("COLOR_PAIRS", f.colorPairs, why);
    // The move is needed because a conditional expression, unlike a plain return, would try to
    // copy lib.
    return complete ? std::move(lib) : nullptr;
}
}  // namespace

const CursesLibrary* curses_library(std::string& why) {
    return loaded_once<CursesLibrary>(&load, why);
}

}  // namespace vantor
