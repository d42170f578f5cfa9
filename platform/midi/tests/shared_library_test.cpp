// The host libraries the back ends load when first opened: what a missing library or function
// says, and the tables whole from the libraries the build found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "machine/shared_library.h"
#include "midi/alsa_library.h"
#include "midi/jack_library.h"

using namespace vantor;
using ::testing::AllOf;
using ::testing::HasSubstr;

TEST(SharedLibrary, AMissingFileSaysWhichAndWhatToInstall) {
    SharedLibrary lib("Nothing", "libvantor-missing.so.9", "install Debian's libvantor-missing9");
    std::string why;
    EXPECT_FALSE(lib.open(why));
    EXPECT_THAT(why,
                AllOf(HasSubstr("Nothing cannot be loaded"), HasSubstr("libvantor-missing.so.9"),
                      HasSubstr("install Debian's libvantor-missing9")));
}

TEST(SharedLibrary, FindsAFunctionAndNamesOneItLacks) {
    SharedLibrary lib("C", "libc.so.6", "install Debian's libc6");
    std::string why;
    ASSERT_TRUE(lib.open(why)) << why;
    decltype(&::labs) absolute = nullptr;
    ASSERT_TRUE(lib.find("labs", absolute, why)) << why;
    EXPECT_EQ(absolute(-3), 3);
    void (*none)() = nullptr;
    EXPECT_FALSE(lib.find("vantor_no_such_function", none, why));
    EXPECT_EQ(none, nullptr);
    EXPECT_THAT(why, AllOf(HasSubstr("C's libc.so.6 has no vantor_no_such_function"),
                           HasSubstr("install Debian's libc6")));
}

// Every name in the tables is one the installed libraries have (a misspelt one would leave the
// back end unable to open on every host), and the same table comes back each time.
TEST(HostLibraries, TheBackEndTablesLoadWhole) {
    std::string why;
    const JackLibrary* jack = jack_library(why);
    ASSERT_NE(jack, nullptr) << why;
    EXPECT_EQ(jack_library(why), jack);
    const AlsaLibrary* alsa = alsa_library(why);
    ASSERT_NE(alsa, nullptr) << why;
    EXPECT_EQ(alsa_library(why), alsa);
    EXPECT_STREQ(alsa->strerror(-ENOENT), "No such file or directory");
    EXPECT_GT(alsa->seqPortInfoSizeof(), 0u);
}
