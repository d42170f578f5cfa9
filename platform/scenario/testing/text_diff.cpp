#include "scenario/testing/text_diff.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "scenario/testing/trace_reader.h"

namespace vantor::testing {

namespace {

// One line of the edit script: ' ' both, '-' expected only, '+' actual only.
struct Edit {
    char kind;
    std::size_t expectedLine;  // from 0: the line in `expected` this edit is at
    std::size_t actualLine;
    const std::string* text;
};

// Beyond this many cells the middle of the texts is shown as replaced whole, rather than
// matched line by line (a longest common subsequence table costs rows times columns).
constexpr std::size_t MAX_TABLE = 4'000'000;

std::vector<Edit> edits(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const std::size_t n = a.size() - head - tail;
    const std::size_t m = b.size() - head - tail;

    std::vector<Edit> out;
    for (std::size_t i = 0; i < head; ++i) out.push_back({' ', i, i, &a[i]});
    if (n * m <= MAX_TABLE) {
        // common[i][j]: the longest common subsequence of a's middle from i and b's from j.
        std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                common[i][j] = a[head + i] == b[head + j]
                                   ? common[i + 1][j + 1] + 1
                                   : std::max(common[i + 1][j], common[i][j + 1]);
        std::size_t i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[head + i] == b[head + j]) {
                out.push_back({' ', head + i, head + j, &a[head + i]});
                ++i, ++j;
            } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
                // Removed lines before added ones, as diff -u shows a changed line.
                out.push_back({'-', head + i, head + j, &a[head + i]});
                ++i;
            } else {
                out.push_back({'+', head + i, head + j, &b[head + j]});
                ++j;
            }
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) out.push_back({'-', head + i, head, &a[head + i]});
        for (std::size_t j = 0; j < m; ++j) out.push_back({'+', head + n, head + j, &b[head + j]});
    }
    for (std::size_t k = 0; k < tail; ++k)
        out.push_back({' ', head + n + k, head + m + k, &a[head + n + k]});
    return out;
}

// Control characters a terminal would act on (the teletype programs' \r), shown as escapes.
std::string visible(const std::string& line) {
    std::string out;
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (u < 0x20 && c != '\t') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else
            out += c;
    }
    return out;
}

}  // namespace

std::string line_diff(const std::string& expected, const std::string& actual,
                      std::size_t maxLines) {
    if (expected == actual) return {};
    const std::vector<std::string> a = lines_of(expected);
    const std::vector<std::string> b = lines_of(actual);
    const std::vector<Edit> script = edits(a, b);

    constexpr std::size_t CONTEXT = 2;
    std::vector<bool> shown(script.size(), false);
    for (std::size_t k = 0; k < script.size(); ++k) {
        if (script[k].kind == ' ') continue;
        const std::size_t from = k >= CONTEXT ? k - CONTEXT : 0;
        const std::size_t to = std::min(script.size(), k + CONTEXT + 1);
        for (std::size_t s = from; s < to; ++s) shown[s] = true;
    }
    std::string out;
    std::size_t lines = 0;
    for (std::size_t k = 0; k < script.size(); ++k) {
        if (!shown[k]) continue;
        if (lines >= maxLines) {
            out += "... (diff cut short)\n";
            break;
        }
        if (k == 0 || !shown[k - 1]) {
            out += "@@ -" + std::to_string(script[k].expectedLine + 1) + " +" +
                   std::to_string(script[k].actualLine + 1) + " @@\n";
            ++lines;
        }
        out += script[k].kind + visible(*script[k].text) + '\n';
        ++lines;
    }
    // Texts equal line by line differ only in their last line end.
    if (out.empty()) out = "(the texts differ only in the line end after the last line)\n";
    return out;
}

}  // namespace vantor::testing
