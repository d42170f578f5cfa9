/*
 * Follows a DOS path in two stages. Splitting works on the text alone and yields a drive, its
 * folders and a final name, with dots already resolved. Mapping then looks for those parts in the
 * host folder behind the drive, without regard to case. Refusals at either stage come back as DOS
 * error codes, and a path must not climb above its drive's root.
 */
#include "dos/dos_names.h"
#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include "api/dos.h"
#include "temp_folder.h"

namespace vantor::dos {
namespace {

using testing::TempFolder;

// Flattens a split path into one string so a table row can hold it: drive 3, folder SONGS and last
// name A.REC give "D:/SONGS|A.REC". With nothing after the bar the path named a folder or root.
std::string joined(const SplitPath& split) {
    std::string text = std::string(1, static_cast<char>('A' + split.drive)) + ":";
    for (const std::string& folder : split.folders) text += "/" + folder;
    return text + "|" + split.last;
}

TEST(DosPath, SplitsDrivesSeparatorsAndDots) {
    struct Case {
        const char* path;
        const char* split;  // drive, folders and "|" + the final name; "" = path not found
    } cases[] = {
        {"SONG.REC", "C:|SONG.REC"},
        {"a:song.rec", "A:|song.rec"},
        {"D:\\SONGS\\A.REC", "D:/SONGS|A.REC"},
        {"D:/songs/a.rec", "D:/songs|a.rec"},
        {"\\SONGS\\", "C:/SONGS|"},
        {"C:", "C:|"},
        {"C:\\", "C:|"},
        {"C:\\A\\.\\B\\\\C.MAP", "C:/A/B|C.MAP"},
        {"C:\\A\\..\\B.MAP", "C:|B.MAP"},
        {"C:\\A\\..", "C:|"},
        {"C:\\SONGS\\*.REC", "C:/SONGS|*.REC"},
        {"..\\X", ""},  // above the root
        {"C:\\A\\..\\..\\etc\\passwd", ""},
        {"C:\\..", ""},
        {"1:X", ""},  // no such drive letter syntax
        {"C:\\A:B", ""},
        {"C:\\*\\X", ""},  // wildcards only in the last name
        {"C:\\S?\\X", ""},
        {"C:\\A\tB", ""},  // control characters
        {"C:\\A\x7f", ""},
    };
    for (const Case& c : cases) {
        // DRIVE_C is the drive for paths that name none: "SONG.REC" lands on C:, while
        // "a:song.rec" overrides it.
        const SplitPath split = split_dos_path(c.path, DRIVE_C);
        if (*c.split == '\0') {
            EXPECT_EQ(split.error, DOS_PATH_NOT_FOUND) << c.path;
        } else {
            EXPECT_EQ(split.error, DOS_OK) << c.path;
            EXPECT_EQ(joined(split), c.split) << c.path;
        }
    }
    // The length is given because a plain C string would end at the zero byte and leave just the
    // valid name "A".
    EXPECT_EQ(split_dos_path(std::string_view("A\0B", 3), DRIVE_C).error, DOS_PATH_NOT_FOUND);
}

// Fills two temporary folders and maps them as C: and D:. twin.rec and TWIN.REC must exist side by
// side, so the tests need a host file system that tells case apart.
class DosPathMapping : public ::testing::Test {
protected:
    void SetUp() override {
        c.file("SONG.REC");
        c.file("songs/Ballad.rec");
        c.file("songs/inner/deep.map");
        c.file("Mixed.Map");
        c.file("twin.rec", "lower");
        c.file("TWIN.REC", "upper");
        c.file("a-long-host-name.txt");
        c.file("VERYLONG.REC");
        c.file("plain");  // a file where a folder is expected
        d.file("D.TXT");
        drives.roots[DRIVE_C] = c.path();
        drives.roots[3] = d.path();
        // The folder is never created, so A: is mapped but not ready, unlike B:, which has no root
        // set here and is an invalid drive.
        drives.roots[0] = c.path() / "no-disk";  // A: with its folder missing
    }
    TempFolder c, d;
    DriveTable drives;
};

TEST_F(DosPathMapping, ResolvesNamesWithoutRegardToCase) {
    struct Case {
        const char* path;
        const char* host;  // relative to C:'s or D:'s folder; "" = no such entry
        int drive;
    } cases[] = {
        {"SONG.REC", "SONG.REC", 2},
        {"song.rec", "SONG.REC", 2},
        {"c:\\Song.Rec", "SONG.REC", 2},
        {"C:\\SONGS\\BALLAD.REC", "songs/Ballad.rec", 2},
        {"c:/Songs/Inner/DEEP.MAP", "songs/inner/deep.map", 2},
        {"MIXED.MAP", "Mixed.Map", 2},
        {"twin.rec", "twin.rec", 2},  // the exact spelling first
        {"Twin.Rec", "TWIN.REC", 2},  // else the upper-case one of those that differ by case
        {"A-LONG-HOST-NAME.TXT", "a-long-host-name.txt", 2},  // long host names can be read
        {"VERYLONGNAME.RECORD", "VERYLONG.REC", 2},           // the name DOS cut it to
        {"D:\\d.txt", "D.TXT", 3},
        {"NEW.REC", "", 2},
        {"C:\\SONGS\\..\\song.rec", "SONG.REC", 2},
    };
    for (const Case& c0 : cases) {
        const HostLookup lookup = map_dos_path(drives, c0.path);
        ASSERT_EQ(lookup.error, DOS_OK) << c0.path;
        EXPECT_EQ(lookup.drive, c0.drive) << c0.path;
        const std::filesystem::path root = c0.drive == 3 ? d.path() : c.path();
        // A missing last name is no error: NEW.REC maps with DOS_OK and an empty hostName, while a
        // missing folder on the way is refused with path not found.
        if (*c0.host == '\0') {
            EXPECT_FALSE(lookup.hostName) << c0.path;
        } else {
            ASSERT_TRUE(lookup.hostName) << c0.path;
            EXPECT_EQ(lookup.host_path(), root / c0.host) << c0.path;
        }
    }
}

TEST_F(DosPathMapping, RefusesWhatNoDriveHolds) {
    struct Case {
        const char* path;
        int error;
    } cases[] = {
        {"Q:\\SONG.REC", DOS_INVALID_DRIVE},
        {"B:SONG.REC", DOS_INVALID_DRIVE},
        {"A:\\SONG.REC", DOS_DRIVE_NOT_READY},  // mapped, but its folder is not there
        {"C:\\NOWHERE\\SONG.REC", DOS_PATH_NOT_FOUND},
        {"C:\\PLAIN\\SONG.REC", DOS_PATH_NOT_FOUND},  // a file is no folder
        {"C:\\..\\SONG.REC", DOS_PATH_NOT_FOUND},
        {"C:\\SONGS\\..\\..\\SONG.REC", DOS_PATH_NOT_FOUND},
    };
    for (const Case& c0 : cases)
        EXPECT_EQ(map_dos_path(drives, c0.path).error, c0.error) << c0.path;
}

TEST_F(DosPathMapping, EscapingTheRootThroughDotsNeverReachesTheParentFolder) {
    // The file really exists outside the root, so a mapping that climbed there would find it and
    // the test would fail.
    c.file("../outside-" + c.path().filename().string());  // a sibling of C:'s folder
    const std::string name = "OUTSIDE-" + dos_upper(c.path().filename().string());
    EXPECT_EQ(map_dos_path(drives, "..\\" + name).error, DOS_PATH_NOT_FOUND);
    EXPECT_EQ(map_dos_path(drives, "SONGS\\..\\..\\" + name).error, DOS_PATH_NOT_FOUND);
    // The sibling lies outside the temporary folder, so it is removed here by hand.
    std::filesystem::remove(c.path().parent_path() / ("outside-" + c.path().filename().string()));
}

}  // namespace
}  // namespace vantor::dos
