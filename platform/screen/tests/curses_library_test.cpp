// ncursesw as the screen loads it: every function and variable the table names is one the
// installed library has (a misspelt one would leave every program without a screen).
#include <gtest/gtest.h>

#include <string>

#include "screen/curses_library.h"

using namespace vantor;

TEST(CursesLibrary, TheTableLoadsWholeAndOnce) {
    std::string why;
    const CursesLibrary* curses = curses_library(why);
    ASSERT_NE(curses, nullptr) << why;
    EXPECT_EQ(curses_library(why), curses);
    EXPECT_NE(curses->standardScreen, nullptr);
    EXPECT_NE(curses->currentScreen, nullptr);
    EXPECT_NE(curses->cols, nullptr);
    EXPECT_NE(curses->colorPairs, nullptr);
}
