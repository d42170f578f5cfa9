// The diff shown when a run differs from its expected files.
#include "scenario/testing/text_diff.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vantor::testing::line_diff;

// Both ends are included and each line ends in a newline; from greater than to gives an empty
// text.
std::string numbered(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\n";
    return out;
}

TEST(LineDiff, CasesAsPeopleReadThem) {
    const struct {
        const char* what;
        std::string expected, actual, diff;
    } cases[] = {
        {"equal", numbered(1, 5), numbered(1, 5), ""},
        {"one line changed: two lines of context either side, lines counted from 1",
         numbered(1, 10), numbered(1, 4) + "line five\n" + numbered(6, 10),
         "@@ -3 +3 @@\n line 3\n line 4\n-line 5\n+line five\n line 6\n line 7\n"},
        {"a line added and one removed far apart: two hunks", numbered(1, 12),
         numbered(1, 2) + "new\n" + numbered(3, 11),
         "@@ -1 +1 @@\n line 1\n line 2\n+new\n line 3\n line 4\n"
         "@@ -10 +11 @@\n line 10\n line 11\n-line 12\n"},
        {"nothing produced", "a\nb\n", "", "@@ -1 +1 @@\n-a\n-b\n"},
        {"carriage returns shown", "Tick 1\r\n", "Tick 2\r\n",
         "@@ -1 +1 @@\n-Tick 1\\r\n+Tick 2\\r\n"},
        {"only the last line end", "a\nb\n", "a\nb",
         "(the texts differ only in the line end after the last line)\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(line_diff(c.expected, c.actual), c.diff) << c.what;
}

TEST(LineDiff, LongDiffsAreCutShort) {
    std::string changed;
    for (int i = 1; i <= 500; ++i) changed += "other " + std::to_string(i) + "\n";
    // The texts share no line, so the whole diff would need a header, 500 removed and 500 added
    // lines, far beyond the limit of 20.
    const std::string diff = line_diff(numbered(1, 500), changed, 20);
    // Twenty lines of diff and the closing notice, which does not count towards the limit.
    EXPECT_EQ(std::count(diff.begin(), diff.end(), '\n'), 21);
    EXPECT_TRUE(diff.ends_with("... (diff cut short)\n")) << diff;
}

}  // namespace
