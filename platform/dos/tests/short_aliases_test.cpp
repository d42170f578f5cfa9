// Host names that do not fit 8.3 get short aliases: how an alias is made from a name, and,
// over a real folder, that listings show them, opens find the file under them, they stay with
// their file while the folder changes, and new files keep plain 8.3 names.
#include "dos/short_aliases.h"

#include <gtest/gtest.h>

#include "api/dos.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/dos_search.h"
#include "temp_folder.h"

namespace vantor::dos {
namespace {

TEST(ShortAliases, MadeFromTheNameAndTheExtension) {
    struct Case {
        const char* host;
        int n;
        const char* alias;
    } cases[] = {
        {"LONGNAME9.REC", 1, "LONGNA~1.REC"},
        {"a b.rec", 1, "AB~1.REC"},                   // blanks are left out
        {"my.song.rec", 2, "MYSONG~2.REC"},           // so are dots but the last
        {"song.midi", 1, "SONG~1.MID"},               // the extension cut to three
        {"Take+1=good.rec", 1, "TAKE_1~1.REC"},       // what DOS refuses becomes _
        {"Caf\xc3\xa9 take.rec", 1, "CAF__T~1.REC"},  // so do bytes above 127
        {"averyverylongname", 1, "AVERYV~1"},         // no extension
        {"averyverylongname", 10, "AVERY~10"},        // a longer number, a shorter name
        {"averyverylongname", 100000, "A~100000"},
        {"averyverylongname", 1000000, ""},  // no room left
        {" .rec", 1, ""},                    // nothing to make a name of
    };
    for (const Case& c : cases) EXPECT_EQ(alias_candidate(c.host, c.n), c.alias) << c.host;
}

class AliasedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        forget_short_aliases();
        c.file("LONGNAME9.REC", "nine");
        c.file("LONGNAME1.REC", "one");
        c.file("a b.rec", "blank");
        c.file("LONGNA~1.REC", "a real 8.3 name");  // the alias it would have had is taken
        c.file(".hidden-file.rec");                 // the host's hidden files stay hidden
        c.folder("Long Folder Name");
        c.file("Long Folder Name/inner file.rec", "inner");
        drives.roots[DRIVE_C] = c.path();
    }
    void TearDown() override { forget_short_aliases(); }

    std::string listed(const char* pattern, std::uint8_t attributes = DOS_ATTR_NORMAL) {
        std::string names;
        for (const FoundEntry& entry : search_folder(drives, pattern, attributes).entries)
            names += (names.empty() ? "" : " ") + entry.name;
        return names;
    }
    std::string content_of(const char* dosPath) {
        const HostLookup lookup = map_dos_path(drives, dosPath);
        if (lookup.error != DOS_OK || !lookup.hostName) return "(not found)";
        return c.read((lookup.folder / *lookup.hostName).lexically_relative(c.path()).string());
    }

    testing::TempFolder c;
    DriveTable drives;
};

TEST_F(AliasedFolder, ListedAndOpenedUnderTheirAliases) {
    EXPECT_EQ(listed("*.*", DOS_ATTR_DIRECTORY), "AB~1.REC LONGFO~1 LONGNA~1.REC LONGNA~2.REC "
                                                 "LONGNA~3.REC");
    EXPECT_EQ(content_of("LONGNA~1.REC"), "a real 8.3 name");
    EXPECT_EQ(content_of("longna~2.rec"), "one");  // in the order of the host names
    EXPECT_EQ(content_of("C:\\LONGNA~3.REC"), "nine");
    EXPECT_EQ(content_of("AB~1.REC"), "blank");
    EXPECT_EQ(content_of("LONGFO~1\\INNERF~1.REC"), "inner");  // folders too
    EXPECT_EQ(listed("LONGFO~1\\*.REC"), "INNERF~1.REC");
    EXPECT_EQ(content_of("LONGNA~4.REC"), "(not found)");
}

TEST_F(AliasedFolder, AnAliasStaysWithItsFileWhileTheFolderChanges) {
    ASSERT_EQ(listed("*.REC"), "AB~1.REC LONGNA~1.REC LONGNA~2.REC LONGNA~3.REC");
    // A name that sorts first arrives, and one goes: nothing that was handed out moves.
    c.file("LONGNAME0.REC", "zero");
    std::filesystem::remove(c.path() / "LONGNAME1.REC");
    EXPECT_EQ(listed("*.REC"), "AB~1.REC LONGNA~1.REC LONGNA~3.REC LONGNA~4.REC");
    EXPECT_EQ(content_of("LONGNA~3.REC"), "nine");
    EXPECT_EQ(content_of("LONGNA~4.REC"), "zero");
    EXPECT_EQ(content_of("LONGNA~2.REC"), "(not found)");
    // The file comes back: under its old alias.
    c.file("LONGNAME1.REC", "one again");
    EXPECT_EQ(content_of("LONGNA~2.REC"), "one again");
}

TEST_F(AliasedFolder, NewFilesKeepPlainShortNames) {
    EXPECT_EQ(stored_name("long take name.rec"), "");  // a blank: DOS refuses it
    EXPECT_EQ(stored_name("longtakename.record"), "LONGTAKE.REC");
    EXPECT_EQ(short_alias(c.path(), "LONGTAKE.REC"), "");
}

}  // namespace
}  // namespace vantor::dos
