// .map files through the DOS calls on a machine of the test's own: the default map's 52 bytes,
// round trips, files that are no map, and a save that runs out of room.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "api/dos.h"
#include "dos/dos_boot.h"
#include "machine/machine.h"
#include "map_file.h"
#include "scratch_folder.h"
#include "tempo_map.h"

namespace {

// Takes the bytes from offset 0 through the two end marks. mapEnd is the offset of the 0xFE and
// the final 0xFF follows it, hence + 2: with the default map mapEnd is 50 and the text has 52
// bytes. The explicit length keeps the zero bytes inside the image.
std::string image_text() {
    return std::string(reinterpret_cast<const char*>(mapImage), mapEnd + 2u);
}

// The template stops at the 0xFE mark, so the closing 0xFF is added to get what a saved default
// map holds.
std::string default_file() {
    return std::string(reinterpret_cast<const char*>(MAP_TEMPLATE), MAP_TEMPLATE_SIZE) + "\xFF";
}

class MapFile : public ::testing::Test {
protected:
    // The scratch folder must be drive C before the boot, since the tests reach their files
    // through DOS names. The image has to be allocated before the default map can be filled in.
    void SetUp() override {
        config.drives = {{'C', c.path().string()}};
        dos_boot(config);
        ASSERT_TRUE(allocate_map_image());
        fill_default_map();
    }
    // Runs before the members are destroyed, so the machine and the folder still exist during the
    // reset.
    void TearDown() override { dos_reset(); }

    // A map unlike the default: three tempo entries, other fields set.
    static void edit_map() {
        // A failed ASSERT in here leaves only this helper; the calling test goes on.
        fill_default_map();
        time_sig(0x86);
        user_digit(0, 4);
        user_digit(7, 9);
        offset_minutes(12);
        start_type(2);
        frame_format(1);
        // Two inserts of four bytes each move mapEnd from 50 to 58 and make slots 1 and 2 valid
        // for the setters below.
        ASSERT_EQ(insert_entry(0), ENTRY_INSERTED);
        ASSERT_EQ(insert_entry(0), ENTRY_INSERTED);
        set_entry_location(1, 96);
        set_entry_tempo(1, 140);
        set_entry_location(2, 200);
        // 250 needs both tempo bytes: low nibble 0x0A, high nibble 0x0F.
        set_entry_tempo(2, 250);
        stop_value(STOP_STOP);
    }

    vantor::MachineConfig config;
    vantor::Machine machine{config, vantor::ClockKind::virtual_};
    ScratchFolder c;
};

TEST_F(MapFile, TheDefaultMapIsFiftyTwoBytes) {
    ASSERT_EQ(save_map_file("C:\\SONG.MAP"), MAP_FILE_OK);
    const std::string written = c.read("SONG.MAP");
    EXPECT_EQ(written.size(), 52u);
    EXPECT_EQ(written, default_file());
}

TEST_F(MapFile, WhatIsSavedLoadsBackIntoTheSameImage) {
    edit_map();
    const std::string edited = image_text();
    ASSERT_EQ(save_map_file("EDITED.MAP"), MAP_FILE_OK);
    EXPECT_EQ(c.read("EDITED.MAP"), edited);
    // Overwrites the edited image, so the match after loading can come only from the file. The
    // lower-case name must find the same file.
    fill_default_map();
    ASSERT_EQ(load_map_file("edited.map"), MAP_FILE_OK);
    EXPECT_EQ(image_text(), edited);
    EXPECT_EQ(mapEnd, 58);
    EXPECT_EQ(entry_tempo(2), 250u);
}

TEST_F(MapFile, TheLargestEditedMapRoundTrips) {
    // Inserts until the editor refuses. 1576 bytes are the default 52 plus 381 inserts of 4, which
    // makes 382 tempo entries and the end entry.
    while (insert_entry(0) == ENTRY_INSERTED) {}
    // The bound leaves out the last slot, the end entry, which keeps its own location.
    for (std::uint16_t i = 0; i + 1u < entry_slots(); ++i) set_entry_location(i, 4u * i);
    const std::string full = image_text();
    ASSERT_EQ(full.size(), 1576u);
    ASSERT_EQ(save_map_file("FULL.MAP"), MAP_FILE_OK);
    fill_default_map();
    ASSERT_EQ(load_map_file("FULL.MAP"), MAP_FILE_OK);
    EXPECT_EQ(image_text(), full);
}

TEST_F(MapFile, FilesThatAreNoWholeMapLeaveTheMapAlone) {
    const std::string good = default_file();
    const std::string noEnd(MAP_IMAGE_SIZE + 10, '\x01');  // never an 0xFF
    struct Case {
        const char* name;
        std::string content;
        MapFileResult result;
    } cases[] = {
        {"empty", "", MAP_FILE_TOO_SHORT},
        {"only the end", "\xFF", MAP_FILE_TOO_SHORT},
        {"cut inside the offset message", good.substr(0, 25), MAP_FILE_TOO_SHORT},
        {"cut before its end marks", good.substr(0, 50), MAP_FILE_BAD_END},
        {"no message end before the final byte", good.substr(0, 49) + "\xF7\xFF", MAP_FILE_BAD_END},
        // A byte or three lost inside the entries: the end entry's location would lie on the
        // end marks, and the first edit of it would break the image.
        {"a byte lost in the tempo entry", good.substr(0, 44) + good.substr(45),
         MAP_FILE_BROKEN_ENTRIES},
        {"three bytes lost in the tempo entry", good.substr(0, 42) + good.substr(45),
         MAP_FILE_BROKEN_ENTRIES},
        {"a tempo map message not closed by F7",
         good.substr(0, 49) + std::string("\x00\xFE\xFF", 3), MAP_FILE_BROKEN_ENTRIES},
        {"longer than the image", noEnd, MAP_FILE_TOO_LONG},
        {"an image with its end one past the buffer",
         std::string(MAP_IMAGE_SIZE - 1, '\x01') + "\xFE\xFF", MAP_FILE_TOO_LONG},
    };
    // Starts from an edited map, so a loader that fell back to the default on failure would be
    // noticed too.
    edit_map();
    const std::string before = image_text();
    const std::uint16_t endBefore = mapEnd;
    for (const Case& k : cases) {
        c.file("BAD.MAP", k.content);
        EXPECT_EQ(load_map_file("BAD.MAP"), k.result) << k.name;
        EXPECT_EQ(image_text(), before) << k.name;
        EXPECT_EQ(mapEnd, endBefore) << k.name;
        EXPECT_STRNE(map_file_result_text(k.result), "") << k.name;
    }
}

TEST_F(MapFile, ReadingStopsAtTheFirstEndByte) {
    c.file("TAIL.MAP", default_file() + "trailing bytes\xFF more");
    edit_map();
    ASSERT_EQ(load_map_file("TAIL.MAP"), MAP_FILE_OK);
    EXPECT_EQ(image_text(), default_file());
}

TEST_F(MapFile, AnImageThatFillsTheBufferIsTaken) {
    // Keeps the 32 bytes before the tempo map message, then pads so that F7, FE and FF are the
    // last three bytes of the buffer. That puts mapEnd at MAP_IMAGE_SIZE - 2, the highest value
    // that fits.
    std::string content = default_file().substr(0, 32);
    content += std::string(MAP_IMAGE_SIZE - 32 - 2, '\x01');
    content.back() = '\xF7';
    content += "\xFE\xFF";
    ASSERT_EQ(content.size(), MAP_IMAGE_SIZE);
    c.file("WHOLE.MAP", content);
    ASSERT_EQ(load_map_file("WHOLE.MAP"), MAP_FILE_OK);
    EXPECT_EQ(mapEnd, MAP_IMAGE_SIZE - 2);
    EXPECT_EQ(insert_entry(0), MAP_FULL);
}

TEST_F(MapFile, OpeningFailuresSayWhich) {
    EXPECT_EQ(load_map_file("NONE.MAP"), MAP_FILE_CANT_OPEN);
    EXPECT_STREQ(map_file_result_text(MAP_FILE_CANT_OPEN), "Can't open file (may not exist)");
    EXPECT_EQ(save_map_file("C:\\NODIR\\SONG.MAP"), MAP_FILE_CANT_CREATE);
    EXPECT_STREQ(map_file_result_text(MAP_FILE_CANT_CREATE), "Can't open file");
}

TEST_F(MapFile, AReadOnlyMapIsNotReplaced) {
    c.file("LOCKED.MAP", default_file());
    std::filesystem::permissions(c.path() / "LOCKED.MAP", std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::group_read);
    edit_map();
    EXPECT_EQ(save_map_file("LOCKED.MAP"), MAP_FILE_CANT_CREATE);
    EXPECT_EQ(c.read("LOCKED.MAP"), default_file());
    // The listing also proves that the refused save left no temporary file behind.
    EXPECT_EQ(c.listing(), (std::set<std::string>{"LOCKED.MAP"}));
}

TEST_F(MapFile, TemporaryNamesNeverClashWithTheMap) {
    std::filesystem::create_directory(c.path() / "SUB");
    // The first name is itself the temporary name used for SONG.MAP, the second has no extension
    // to replace, and the third lies in a subfolder.
    for (const char* name : {"SONG.$$$", "C:NOEXT", "sub\\deep.map"}) {
        ASSERT_EQ(save_map_file(name), MAP_FILE_OK) << name;
        ASSERT_EQ(load_map_file(name), MAP_FILE_OK) << name;
    }
    EXPECT_EQ(c.listing(), (std::set<std::string>{"NOEXT", "SONG.$$$", "SUB", "SUB/DEEP.MAP"}));
}

TEST_F(MapFile, ASaveThatRunsOutOfRoomKeepsTheOldFile) {
    c.file("SONG.MAP", default_file());
    // The default map's 52 bytes would fit under the limit of 100; the full map's 1576 do not.
    while (insert_entry(0) == ENTRY_INSERTED) {}
    // A file-size limit makes every write past 100 bytes come up short, as a full disk does.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before;
    // Only the soft limit is lowered, so the old value can be put back without privileges.
    limit.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    const MapFileResult result = save_map_file("SONG.MAP");
    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, MAP_FILE_WRITE_FAILED);
    EXPECT_EQ(c.read("SONG.MAP"), default_file());
    EXPECT_FALSE(c.has("SONG.$$$"));
}

}  // namespace
