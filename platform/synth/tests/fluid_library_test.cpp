// Loading libfluidsynth: the library the build found loads with every function the synthesizer
// calls, and a file that is not there or is not FluidSynth is one line that says what to install.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "synth/fluid_library.h"

namespace vantor {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(FluidLibrary, TheLibraryTheBuildFoundLoadsWithEveryFunction) {
    std::string why;
    const FluidLibrary* fluid = fluid_library(why);
    ASSERT_NE(fluid, nullptr) << why;
    EXPECT_EQ(fluid_library(why), fluid);  // loaded once
    // A table entry that was never looked up would be called as a null pointer.
    fluid_settings_t* settings = fluid->newSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(fluid->settingsSetInt(settings, "synth.cpu-cores", 1), FLUID_OK);
    fluid->deleteSettings(settings);
}

TEST(FluidLibrary, AFileThatIsNotThereOrNotFluidSynthIsOneLineNamingThePackage) {
    const struct {
        const char* file;
        const char* start;
    } cases[] = {
        {"libvantor-absent-fluidsynth.so.3",
         "FluidSynth cannot be loaded (libvantor-absent-fluidsynth.so.3: "},
        {"/nonexistent/libfluidsynth.so.3", "FluidSynth cannot be loaded (/nonexistent/"},
        // A library that loads but is not FluidSynth (nor one new enough): found wanting at
        // once, not when a missing function is first called.
        {"libm.so.6", "FluidSynth's libm.so.6 has no fluid_set_log_function"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(load_fluid_library(c.file, why), nullptr) << c.file;
        EXPECT_THAT(why, StartsWith(c.start)) << c.file;
        EXPECT_THAT(why, EndsWith(FLUIDSYNTH_INSTALL_HINT ")")) << c.file;
        EXPECT_THAT(why, Not(HasSubstr("\n"))) << c.file;
    }
}

}  // namespace
}  // namespace vantor
