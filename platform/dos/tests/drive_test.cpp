/*
 * Checks how drive letters are mapped to host folders and how much free space a drive reports. The
 * first test follows the mapping in order: environment strings are filtered into drive settings,
 * which are then combined with the current folder and the configured entries. The second compares
 * free_space with the host's own statvfs figure and then tries drives that cannot answer.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "api/dos.h"
#include "dos/drive_space.h"
#include "dos/drive_table.h"
#include "temp_folder.h"

namespace vantor::dos {
namespace {

using testing::TempFolder;

TEST(Drives, TheTableComesFromTheCurrentFolderTheHostAndTheConfiguration) {
    char a[] = "VANTOR_DRIVE_A=/floppy";
    char d[] = "VANTOR_DRIVE_D=songs";  // relative: from the current folder
    char e[] = "VANTOR_DRIVE_E=/host-e";
    char lower[] = "VANTOR_DRIVE_f=/ignored";  // letters are upper case
    char other[] = "HOME=/root";
    // Laid out as a process environment is: writable strings ended by a null pointer.
    char* environment[] = {a, d, e, lower, other, nullptr};
    const auto fromHost = drive_variables(environment);
    EXPECT_EQ(fromHost.size(), 3u);

    // The configured E replaces the one from the environment, and a lower-case letter is accepted
    // here. Relative roots are joined to the current folder and tidied: "maps/../g" gives
    // /work/run/g.
    const DriveTable drives =
        make_drive_table("/work/run", fromHost, {{'E', "/script-e"}, {'g', "maps/../g"}});
    struct Case {
        int drive;
        const char* root;  // "" = invalid drive
    } cases[] = {
        {0, "/floppy"},   {1, ""}, {2, "/work/run"},   {3, "/work/run/songs"},
        {4, "/script-e"}, {5, ""}, {6, "/work/run/g"}, {25, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drive_mapped(drives, c.drive), *c.root != '\0') << c.drive;
        EXPECT_EQ(drives.roots[static_cast<std::size_t>(c.drive)].string(), c.root) << c.drive;
    }
    EXPECT_FALSE(drive_mapped(drives, -1));
    EXPECT_FALSE(drive_mapped(drives, 26));
    EXPECT_EQ(drives.current, DRIVE_C);
    // The count runs up to the highest mapped letter and includes gaps: G is drive 6, so the
    // result is 7 although B and F are unmapped.
    EXPECT_EQ(drive_count(drives), 7);  // A to G
    EXPECT_EQ(drive_count(make_drive_table("/x", {}, {})), 3);
    EXPECT_EQ(make_drive_table("/x", {}, {{'C', "/elsewhere"}}).roots[DRIVE_C], "/elsewhere");
}

TEST(Drives, FreeSpaceIsTheHostsClampedToWhatDosCanReport) {
    TempFolder c;
    DriveTable drives;
    drives.roots[DRIVE_C] = c.path();
    drives.roots[0] = c.path() / "no-disk";
    struct statvfs host {};
    ASSERT_EQ(::statvfs(c.path().c_str(), &host), 0);
    // Widened before the multiplication, so the product cannot overflow a narrower type.
    const unsigned long long hostFree =
        static_cast<unsigned long long>(host.f_bavail) * host.f_frsize;

    std::uint32_t bytes = 1;
    const Outcome ok = free_space(drives, DRIVE_C, &bytes);
    EXPECT_EQ(ok.error, DOS_OK);
    EXPECT_EQ(bytes, std::min<unsigned long long>(hostFree, MAX_FREE_BYTES));
    EXPECT_LE(bytes, 0x7FFFFFFFu);  // prints as a positive signed long

    struct Case {
        int drive;
        int error;
        int critical;
    } cases[] = {
        {1, DOS_INVALID_DRIVE, NO_CRITICAL},
        {25, DOS_INVALID_DRIVE, NO_CRITICAL},
        {-3, DOS_INVALID_DRIVE, NO_CRITICAL},
        {0, DOS_DRIVE_NOT_READY, CRITICAL_NOT_READY},
    };
    for (const Case& c0 : cases) {
        // Set to a nonzero value again each time, so the zero expected below must have been
        // written by the failing call.
        bytes = 1;
        const Outcome outcome = free_space(drives, c0.drive, &bytes);
        EXPECT_EQ(outcome.error, c0.error) << c0.drive;
        EXPECT_EQ(outcome.critical, c0.critical) << c0.drive;
        EXPECT_EQ(bytes, 0u) << c0.drive;
    }
}

}  // namespace
}  // namespace vantor::dos
