/*
 * Turns captured terminal text into rows of coloured cells and answers questions about them by
 * position. parse_pane walks the text once: line ends open rows, colour sequences change a pen,
 * and other characters become cells stamped with the pen's current colours. The lookups all work
 * on the parsed cells, so a position counts characters and not bytes or escape sequences.
 */
#include "pane_screen.h"

#include "pc/cp437.h"

#include <cstdlib>

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to the PC's
// (black, blue, green, cyan, red, magenta, brown, light grey).
constexpr int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The low three bits pick the hue and bit 3 is brightness, the same in both numberings: 11 gives
// ANSI_TO_PC[3] + 8 = 14.
int pc_colour(int ansi) {
    if (ansi < 0 || ansi > 15) return ansi;  // beyond the 16 colours: kept as the terminal's number
    return ANSI_TO_PC[ansi & 7] + (ansi & 8);
}

std::vector<int> sgr_parameters(const std::string& text) {
    std::vector<int> values;
    std::size_t i = 0;
    // The test is <= so that an empty text, or one ending in a separator, still yields a last,
    // empty item, read as 0; "\x1b[m" thus resets the pen.
    while (i <= text.size()) {
        const std::size_t end = text.find_first_of(";:", i);
        const std::string item =
            text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        values.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
        if (end == std::string::npos) break;
        i = end + 1;
    }
    return values;
}

struct Pen {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool basicFg = false;  // fg set by 30-37, which bold brightens on 8-colour terminals

    // Bold is applied here and not stored in fg, so the order of bold and colour does not matter,
    // and 22 brings the plain colour back: 6 shows as 14 while bold.
    [[nodiscard]] int shown_fg() const { return bold && basicFg ? fg | 8 : fg; }
};

void apply_sgr(const std::vector<int>& p, Pen& pen) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            pen = Pen{};
        } else if (v == 1 || v == 22) {
            pen.bold = v == 1;
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            pen.basicFg = v <= 37;
            pen.fg = pc_colour(v <= 37 ? v - 30 : v - 90 + 8);
        } else if (v == 39) {
            pen.fg = -1;
            pen.basicFg = false;
        } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
            pen.bg = pc_colour(v <= 47 ? v - 40 : v - 100 + 8);
        } else if (v == 49) {
            pen.bg = -1;
        } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            // 256 colours: the first sixteen are the basic ones in the same order.
            (v == 38 ? pen.fg : pen.bg) = pc_colour(p[i + 2]);
            if (v == 38) pen.basicFg = false;
            // Steps over the arguments, which would otherwise be read as codes of their own: the 1
            // in 38;5;1 would turn bold on.
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            (v == 38 ? pen.fg : pen.bg) = 1000;  // a direct colour: none of the PC's sixteen
            if (v == 38) pen.basicFg = false;
            i += 4;
        }
    }
}

// One UTF-8 character starting at s[i]; i moves past it.
char32_t next_character(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow, and each adds six bits: E2 95 90 gives 2, then
    // 0x95, then 0x2550. Text that ends early stops the loop below.
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i)
        cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

}  // namespace

PaneScreen parse_pane(const std::string& captured) {
    PaneScreen screen;
    screen.rows.emplace_back();
    // One pen serves the whole capture, so colours last over line ends.
    Pen pen;
    for (std::size_t i = 0; i < captured.size();) {
        if (captured[i] == '\n') {
            screen.rows.emplace_back();
            ++i;
        } else if (captured[i] == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E))
                ++end;
            // Sequences with another final byte are dropped without making a cell. One cut off by
            // the end of the text leaves end at the size, which ends the outer loop.
            if (end < captured.size() && captured[end] == 'm')
                apply_sgr(sgr_parameters(captured.substr(i + 2, end - i - 2)), pen);
            i = end + 1;
        } else {
            const char32_t ch = next_character(captured, i);
            screen.rows.back().push_back(PaneCell{ch, pen.shown_fg(), pen.bg});
        }
    }
    if (screen.rows.back().empty()) screen.rows.pop_back();  // the final line end
    return screen;
}

PaneCell pane_cell(const PaneScreen& screen, int column, int row) {
    if (row < 1 || row > static_cast<int>(screen.rows.size())) return {};
    const auto& cells = screen.rows[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(cells.size())) return {};
    return cells[static_cast<std::size_t>(column - 1)];
}

std::string pane_text(const PaneScreen& screen, int column, int row, int count) {
    std::string out;
    for (int c = column; c < column + count; ++c)
        vantor::append_utf8(out, pane_cell(screen, c, row).ch);
    return out;
}

std::string last_written_row(const PaneScreen& screen) {
    // Searches from the bottom up; rows that are empty or all blanks are passed over, and if no
    // row is left the result is "".
    for (auto row = screen.rows.rbegin(); row != screen.rows.rend(); ++row) {
        std::size_t used = row->size();
        while (used > 0 && (*row)[used - 1].ch == U' ') --used;
        if (used == 0) continue;
        std::string out;
        for (std::size_t c = 0; c < used; ++c) vantor::append_utf8(out, (*row)[c].ch);
        return out;
    }
    return "";
}
