/*
 * Runs DOS wildcard searches over a real host folder and checks the names, attributes and error
 * codes that come back. Every test starts from the tree that SetUp builds and maps as drive C,
 * with drive A mapped to a folder that is never created. The listing test turns each search into
 * one string through listed(), so a table row fixes the order of the names as well as the names
 * themselves.
 */
#include "dos/dos_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "api/dos.h"
#include "temp_folder.h"

namespace vantor::dos {
namespace {

using testing::TempFolder;

class DosSearch : public ::testing::Test {
protected:
    void SetUp() override {
        c.file("song.rec", "12345");
        c.file("BALLAD.REC");
        c.file("Ballad.rec");  // the same DOS name: listed once
        c.file("TUNE.MAP");
        c.file("README");
        c.file("a-long-host-name.rec");  // too long for DOS: listed by its alias
        c.file(".hidden.rec");
        c.file("SONGS/INNER.REC");
        c.folder("SONGS/SUB");
        // The dot matters: "*.*" with the directory attribute lists MAPS.D, while "*" lists just
        // the names without an extension, README and SONGS.
        c.folder("MAPS.D");
        ::mkfifo((c.path() / "PIPE.REC").c_str(), 0600);
        drives.roots[DRIVE_C] = c.path();
        // A root is set but its folder does not exist, so drive A answers "not ready" (error 21),
        // where the unmapped Q gives "path not found" (error 3).
        drives.roots[0] = c.path() / "no-disk";
    }

    // A failed search becomes "error N" and a folder gets a trailing slash, so one string
    // comparison covers names, order, kind and failure.
    std::string listed(const char* pattern, std::uint8_t attributes = DOS_ATTR_NORMAL) {
        const SearchResult result = search_folder(drives, pattern, attributes);
        if (result.outcome.error != DOS_OK) return "error " + std::to_string(result.outcome.error);
        std::string names;
        for (const FoundEntry& entry : result.entries) {
            // Comparing addresses finds the first entry; this works because the loop variable is a
            // reference into the vector and not a copy.
            if (&entry != &result.entries.front()) names += " ";
            names += entry.name;
            if (entry.attribute & DOS_ATTR_DIRECTORY) names += "/";
        }
        return names;
    }

    TempFolder c;
    DriveTable drives;
};

// The FIFO PIPE.REC and the dot file .hidden.rec stand in no expected list, though a pattern such
// as *.REC would fit them.
TEST_F(DosSearch, ListsDosNamesSortedWithTheAttributeFilter) {
    struct Case {
        const char* pattern;
        std::uint8_t attributes;
        const char* names;
    } cases[] = {
        {"*.REC", DOS_ATTR_NORMAL, "A-LONG~1.REC BALLAD.REC SONG.REC"},
        {"C:*.rec", DOS_ATTR_NORMAL, "A-LONG~1.REC BALLAD.REC SONG.REC"},
        {"C:\\*.*", DOS_ATTR_NORMAL, "A-LONG~1.REC BALLAD.REC README SONG.REC TUNE.MAP"},
        {"*.*", DOS_ATTR_DIRECTORY,
         "A-LONG~1.REC BALLAD.REC MAPS.D/ README SONG.REC SONGS/ TUNE.MAP"},
        {"*", DOS_ATTR_DIRECTORY, "README SONGS/"},
        {"S???.*", DOS_ATTR_NORMAL, "SONG.REC"},
        {"song.rec", DOS_ATTR_NORMAL, "SONG.REC"},
        {"songs\\*.*", DOS_ATTR_NORMAL, "INNER.REC"},
        {"\\SONGS\\*.*", DOS_ATTR_DIRECTORY, "./ ../ INNER.REC SUB/"},  // a sub-folder has . and ..
        {"SONGS\\*.REC", DOS_ATTR_DIRECTORY, "INNER.REC"},
        {"*.XYZ", DOS_ATTR_NORMAL, "error 2"},  // nothing matches: file not found
        {"MISSING\\*.*", DOS_ATTR_NORMAL, "error 3"},
        {"Q:*.*", DOS_ATTR_NORMAL, "error 3"},
        {"..\\*.*", DOS_ATTR_NORMAL, "error 3"},
        {"A:*.*", DOS_ATTR_NORMAL, "error 21"},
    };
    for (const Case& c0 : cases)
        EXPECT_EQ(listed(c0.pattern, c0.attributes), c0.names) << c0.pattern;
}

TEST_F(DosSearch, ReportsSizesReadOnlyFilesAndTheDriveNotReady) {
    ::chmod((c.path() / "song.rec").c_str(), 0444);
    const SearchResult result = search_folder(drives, "SONG.REC", DOS_ATTR_NORMAL);
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0].size, 5u);
    EXPECT_EQ(result.entries[0].attribute,
              DOS_ATTR_READ_ONLY);  // still a normal file to search for

    const SearchResult floppy = search_folder(drives, "A:*.*", DOS_ATTR_NORMAL);
    // The critical code and the drive number travel beside the DOS error; drive 0 is A.
    EXPECT_EQ(floppy.outcome.critical, CRITICAL_NOT_READY);
    EXPECT_EQ(floppy.outcome.drive, 0);
}

}  // namespace
}  // namespace vantor::dos
