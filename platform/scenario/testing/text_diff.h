// A line diff of two texts, for failure messages: what a test expected against what a run
// produced, in the unified form people read from diff -u and git.
#pragma once
#include <string>

namespace vantor::testing {

// "" when the texts are equal. Otherwise hunks of "-expected" and "+actual" lines with two
// lines of context (" line"), headed "@@ -LINE +LINE @@" (lines from 1), at most `maxLines` lines long.
std::string line_diff(const std::string& expected, const std::string& actual,
                      std::size_t maxLines = 200);

}  // namespace vantor::testing
