/*
 * Checks the rules for 8.3 names as pure string work, with no disk involved. Host names are either
 * shown in upper case or left out, requested names are cut to fit or refused, and search patterns
 * are compared field by field. An empty result means refusal in both name tables.
 */
#include "dos/dos_names.h"

#include <gtest/gtest.h>

namespace vantor::dos {
namespace {

TEST(DosNames, ShortNamesAreListedOnlyWhenDosCouldHoldThem) {
    struct Case {
        const char* host;
        const char* shown;  // "" = not listed
    } cases[] = {
        {"song.rec", "SONG.REC"},
        {"SONG.REC", "SONG.REC"},
        {"MakeFile", "MAKEFILE"},
        {"a", "A"},
        {"12345678.123", "12345678.123"},
        {"123456789.REC", ""},  // name too long
        {"SONG.RECS", ""},      // extension too long
        {"song.tar.gz", ""},    // a second dot
        {"my song.rec", ""},    // a blank
        {".hidden", ""},
        {"trailing.", ""},
        {"a+b.rec", ""},
        {"$TMP~1!.{_}", "$TMP~1!.{_}"},
        {"\xc3\xa9t\xc3\xa9.rec", ""},  // UTF-8 letters cannot be typed back in code page 437
    };
    for (const Case& c : cases) EXPECT_EQ(short_name(c.host), c.shown) << c.host;
}

// Length is forgiven here but not in a listing: "verylongname.record" keeps its first eight and
// first three characters and becomes VERYLONG.REC. A trailing dot is dropped too, while a host
// name ending in one is not listed.
TEST(DosNames, NewNamesAreStoredInUpperCaseCutToEightThree) {
    struct Case {
        const char* requested;
        const char* stored;  // "" = refused
    } cases[] = {
        {"song.rec", "SONG.REC"},
        {"verylongname.record", "VERYLONG.REC"},  // DOS cuts silently
        {"readme", "README"},
        {"readme.", "README"},
        {"a.b.c", ""},  // a second dot
        {".rec", ""},   // nothing before the dot
        {"", ""},
        {"*.rec", ""},
        {"so?g.rec", ""},
        {"my song", ""},
        {"a:b", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(stored_name(c.requested), c.stored) << c.requested;
}

TEST(DosNames, WildcardsFollowDosSearchRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.REC", "SONG.REC", true},
        {"*.REC", "SONG.MAP", false},
        {"*.rec", "SONG.REC", true},
        {"*.REC", "SONG", false},
        {"*.*", "SONG.REC", true},
        {"*.*", "SONG", true},
        {"*", "SONG", true},
        {"*", "SONG.REC", false},  // "*" leaves the extension blank
        {"S?NG.REC", "SONG.REC", true},
        {"S?NG.REC", "SANG.REC", true},
        {"S?NG.REC", "SNG.REC", false},
        {"SONG?.REC", "SONG.REC", true},  // ? also matches the padding
        {"SONG?.REC", "SONGS.REC", true},
        {"SONG?.REC", "SONGSS.REC", false},
        {"A*B.REC", "AXYZ.REC", true},  // DOS ignores what follows * in the same field
        {"*.R*", "SONG.REC", true},
        {"*.R*", "SONG.MAP", false},
        {"SONG.REC", "SONG.REC", true},
        {"SONG.REC", "SONGS.REC", false},
        {"????????.???", "ABCDEFGH.IJK", true},
        {"???.*", "ABCD.X", false},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*.REC", "..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_matches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(DosNames, CaseIsFoldedForAsciiOnly) {
    EXPECT_EQ(dos_upper("Song-1.rec"), "SONG-1.REC");
    EXPECT_EQ(dos_upper("\xe9"), "\xe9");
    EXPECT_TRUE(same_name("Song.Rec", "SONG.REC"));
    EXPECT_FALSE(same_name("SONG.REC", "SONG.RE"));
    // The two bytes differ by 0x20, as ASCII letter pairs do, and still count as different names.
    EXPECT_FALSE(same_name("\xe9", "\xc9"));
}

}  // namespace
}  // namespace vantor::dos
