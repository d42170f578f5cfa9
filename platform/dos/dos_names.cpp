/*
 * Puts names into the forms DOS stores and compares, working on ASCII text alone. One group folds
 * case and checks characters: short_name refuses a name that does not fit 8.3, while stored_name
 * checks the characters and then cuts the name to fit. The other group lays pattern and name out
 * in the same eleven fixed positions, so that matching is a comparison position by position. No
 * state is kept between calls.
 */
#include "dos/dos_names.h"

#include <array>
#include <cstring>

namespace vantor::dos {

namespace {

constexpr std::size_t NAME_CHARS = 8;
constexpr std::size_t EXTENSION_CHARS = 3;
using FcbName = std::array<char, NAME_CHARS + EXTENSION_CHARS>;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool valid_part(std::string_view part, std::size_t limit) {
    // An empty part fails too, so short_name refuses ".TXT" and "READ.". stored_name passes the
    // part's own size as the limit, which leaves just the character check.
    if (part.empty() || part.size() > limit) return false;
    for (char c : part)
        if (!valid_name_char(c)) return false;
    return true;
}

// Fills one field of an FCB name; `*` turns the rest of the field into `?`.
void fill_field(std::string_view text, char* field, std::size_t width) {
    std::size_t i = 0;
    for (; i < width && i < text.size(); ++i) {
        if (text[i] == '*') {
            for (; i < width; ++i) field[i] = '?';
            return;
        }
        field[i] = upper(text[i]);
    }
    for (; i < width; ++i) field[i] = ' ';
}

FcbName fcb_layout(std::string_view name) {
    FcbName fcb{};
    // The split below would turn "." into eleven blanks and ".." into an extension of ".", so both
    // are copied whole.
    if (name == "." || name == "..") {
        fcb.fill(' ');
        std::memcpy(fcb.data(), name.data(), name.size());
        return fcb;
    }
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    fill_field(base, fcb.data(), NAME_CHARS);
    fill_field(extension, fcb.data() + NAME_CHARS, EXTENSION_CHARS);
    return fcb;
}

}  // namespace

std::string dos_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool valid_name_char(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminator of the list, so NUL has to be ruled out separately.
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

std::string short_name(std::string_view hostName) {
    const std::size_t dot = hostName.find('.');
    if (dot == std::string_view::npos)
        return valid_part(hostName, NAME_CHARS) ? dos_upper(hostName) : std::string{};
    if (!valid_part(hostName.substr(0, dot), NAME_CHARS)) return {};
    // The split is at the first dot, so in "A.B.C" the extension is "B.C" and its dot fails the
    // character check.
    if (!valid_part(hostName.substr(dot + 1), EXTENSION_CHARS)) return {};
    return dos_upper(hostName);
}

std::string stored_name(std::string_view requested) {
    const std::size_t dot = requested.find('.');
    std::string_view base = requested.substr(0, dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : requested.substr(dot + 1);
    // The whole name is checked before the cut, so a bad character past the eighth still refuses
    // it. "LongFileName.text" gives "LONGFILE.TEX", and "README." gives "README" without its dot.
    if (base.empty() || !valid_part(base, base.size())) return {};
    if (dot != std::string_view::npos && !extension.empty() &&
        !valid_part(extension, extension.size()))
        return {};
    base = base.substr(0, NAME_CHARS);
    extension = extension.substr(0, EXTENSION_CHARS);
    std::string name = dos_upper(base);
    if (!extension.empty()) name += "." + dos_upper(extension);
    return name;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool name_matches(std::string_view pattern, std::string_view name) {
    const FcbName want = fcb_layout(pattern);
    const FcbName have = fcb_layout(name);
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != '?' && want[i] != have[i]) return false;
    return true;
}

}  // namespace vantor::dos
