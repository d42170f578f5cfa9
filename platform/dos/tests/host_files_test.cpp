/*
 * Exercises the DOS file calls against real host files: create, open, read, write, close, delete
 * and rename. Paths go through the drive table to a host folder, and open files are known by small
 * numbers in a handle table; both tables belong to the fixture and start fresh for each test.
 * Results are checked from both sides, through the DOS calls and by looking at the host folder
 * directly. Several tests change permissions, ownership or limits, so what they can check depends
 * on the user running them.
 */
#include "dos/host_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "temp_folder.h"

namespace vantor::dos {
namespace {

using testing::TempFolder;

class HostFiles : public ::testing::Test {
protected:
    // C is the one drive mapped at the start; a test that needs another adds its root itself.
    void SetUp() override { drives.roots[DRIVE_C] = c.path(); }

    // A failure is recorded but does not stop the test; the handle is then whatever the call left,
    // starting from -1.
    int create(const char* path) {
        int handle = -1;
        const Outcome outcome = host_create(drives, handles, path, &handle);
        EXPECT_EQ(outcome.error, DOS_OK) << path;
        return handle;
    }
    // A refused open gives -1 without failing the test, so a caller that needs the file has to
    // check the handle.
    int open(const char* path, DosOpenMode mode = DOS_READ) {
        int handle = -1;
        return host_open(drives, handles, path, mode, &handle).error == DOS_OK ? handle : -1;
    }
    // Makes a single read of at most 256 bytes, enough for the short texts used here. The string's
    // length comes from the count returned, as the buffer has no terminator.
    std::string read_all(int handle) {
        char buffer[256];
        unsigned done = 0;
        EXPECT_EQ(host_read(handles, handle, buffer, sizeof buffer, &done).error, DOS_OK);
        return {buffer, done};
    }
    // Returns the count the call reported, so that the caller can compare it with the length of
    // the text.
    unsigned write(int handle, const std::string& text) {
        unsigned done = 0;
        EXPECT_EQ(
            host_write(handles, handle, text.data(), static_cast<unsigned>(text.size()), &done)
                .error,
            DOS_OK);
        return done;
    }

    TempFolder c;
    DriveTable drives;
    HandleTable handles;
};

TEST_F(HostFiles, CreateWriteReadBackWithDosNamesAndHandles) {
    const int handle = create("c:\\new.rec");
    EXPECT_EQ(handle, FIRST_FILE_HANDLE);  // handles 0-4 belong to the standard devices
    EXPECT_EQ(write(handle, "hello"), 5u);
    EXPECT_EQ(host_close(handles, handle).error, DOS_OK);
    EXPECT_EQ(host_close(handles, handle).error, DOS_INVALID_HANDLE);
    EXPECT_TRUE(c.has("NEW.REC"));  // stored as DOS stores a new name
    EXPECT_FALSE(c.has("new.rec"));

    // A third spelling, neither the one given to create nor the one stored, must find the same
    // file.
    const int again = open("New.Rec");
    ASSERT_GE(again, 0);
    EXPECT_EQ(read_all(again), "hello");
    EXPECT_EQ(read_all(again), "");  // end of file: nothing more, no error
    host_close(handles, again);
}

TEST_F(HostFiles, CreateTruncatesTheExistingFileUnderItsOwnSpelling) {
    c.file("song.rec", "old contents");
    const int handle = create("SONG.REC");
    // Three bytes over twelve: without truncation the file would read "new contents".
    write(handle, "new");
    host_close(handles, handle);
    EXPECT_EQ(c.read("song.rec"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.path()), {}),
              1);  // no second file
}

TEST_F(HostFiles, FailuresGiveDosCodes) {
    c.file("readonly.rec", "x");
    ::chmod((c.path() / "readonly.rec").c_str(), 0444);
    c.folder("SONGS");
    int handle = -1;
    // The calls run while the array is being filled, from top to bottom, and share one handle
    // variable. The loop below just compares stored outcomes, so a row that wrongly succeeded
    // could affect the rows after it.
    struct Case {
        const char* what;
        Outcome outcome;
        int error;
    } cases[] = {
        {"open missing", host_open(drives, handles, "MISSING.REC", DOS_READ, &handle),
         DOS_FILE_NOT_FOUND},
        {"open in missing folder", host_open(drives, handles, "NONE\\A.REC", DOS_READ, &handle),
         DOS_PATH_NOT_FOUND},
        {"open on an unmapped drive", host_open(drives, handles, "Q:A.REC", DOS_READ, &handle),
         DOS_PATH_NOT_FOUND},
        {"open a folder", host_open(drives, handles, "SONGS", DOS_READ, &handle),
         DOS_ACCESS_DENIED},
        {"open with wildcards", host_open(drives, handles, "*.REC", DOS_READ, &handle),
         DOS_FILE_NOT_FOUND},
        {"open a read-only file to write",
         host_open(drives, handles, "READONLY.REC", DOS_WRITE, &handle), DOS_ACCESS_DENIED},
        {"open with a bad mode",
         host_open(drives, handles, "READONLY.REC", DosOpenMode(7), &handle),
         DOS_INVALID_ACCESS_CODE},
        {"create over a read-only file", host_create(drives, handles, "readonly.rec", &handle),
         DOS_ACCESS_DENIED},
        {"create over a folder", host_create(drives, handles, "songs", &handle), DOS_ACCESS_DENIED},
        {"create a wildcard name", host_create(drives, handles, "A*.REC", &handle),
         DOS_PATH_NOT_FOUND},
        {"create a name DOS refuses", host_create(drives, handles, "A.B.C", &handle),
         DOS_PATH_NOT_FOUND},
        {"create above the root", host_create(drives, handles, "..\\ESCAPE.REC", &handle),
         DOS_PATH_NOT_FOUND},
        {"delete missing", host_delete(drives, "MISSING.REC"), DOS_FILE_NOT_FOUND},
        {"delete read-only", host_delete(drives, "READONLY.REC"), DOS_ACCESS_DENIED},
        {"delete a folder", host_delete(drives, "SONGS"), DOS_ACCESS_DENIED},
        {"rename missing", host_rename(drives, "MISSING.REC", "X.REC"), DOS_FILE_NOT_FOUND},
        {"read a bad handle",
         host_read(handles, 12, nullptr, 0, reinterpret_cast<unsigned*>(&handle)),
         DOS_INVALID_HANDLE},
    };
    for (const Case& c0 : cases) {
        EXPECT_EQ(c0.outcome.error, c0.error) << c0.what;
        // These are ordinary errors: none may be reported as a critical error, which is kept for
        // trouble with the drive or disk itself.
        EXPECT_EQ(c0.outcome.critical, NO_CRITICAL) << c0.what;
    }
    // The refused create and delete must have left the file in place.
    EXPECT_TRUE(c.has("readonly.rec"));
    // "..\ESCAPE.REC" would have landed in the parent of drive C's folder, outside the mapped
    // tree.
    EXPECT_FALSE(std::filesystem::exists(c.path().parent_path() / "ESCAPE.REC"));
}

TEST_F(HostFiles, ReadAndWriteHonourTheOpenMode) {
    c.file("A.TXT", "abc");
    const int reader = open("A.TXT", DOS_READ);
    // Starts nonzero so that the zero below shows the refused write reset the count.
    unsigned done = 7;
    EXPECT_EQ(host_write(handles, reader, "x", 1, &done).error, DOS_ACCESS_DENIED);
    EXPECT_EQ(done, 0u);
    // Opening to write keeps the old contents, so one byte written at the start turns "abc" into
    // "Xbc".
    const int writer = open("A.TXT", DOS_WRITE);
    char buffer[4];
    EXPECT_EQ(host_read(handles, writer, buffer, sizeof buffer, &done).error, DOS_ACCESS_DENIED);
    EXPECT_EQ(write(writer, "X"), 1u);
    // DOS's zero-byte write sets the file's length to the position: here it cuts "Xbc" to "X".
    EXPECT_EQ(write(writer, ""), 0u);
    EXPECT_EQ(c.read("A.TXT"), "X");
}

TEST_F(HostFiles, TheHandleTableRunsOutAsDosDoes) {
    c.file("A.TXT", "abc");
    int opened = 0;
    int handle = -1;
    while (host_open(drives, handles, "A.TXT", DOS_READ, &handle).error == DOS_OK) ++opened;
    // The loop stops at the first refusal, when each handle from FIRST_FILE_HANDLE up to
    // MAX_HANDLES - 1 is in use.
    EXPECT_EQ(opened, MAX_HANDLES - FIRST_FILE_HANDLE);
    EXPECT_EQ(host_open(drives, handles, "A.TXT", DOS_READ, &handle).error,
              DOS_TOO_MANY_OPEN_FILES);
    // With the table full, closing 9 makes it the one free place, so the next open has to return
    // it.
    EXPECT_EQ(host_close(handles, 9).error, DOS_OK);
    EXPECT_EQ(host_open(drives, handles, "A.TXT", DOS_READ, &handle).error, DOS_OK);
    EXPECT_EQ(handle, 9);  // the lowest free handle is reused
}

TEST_F(HostFiles, DeleteAndRenameFollowDosNames) {
    c.file("Old.Rec", "data");
    c.file("target.rec", "replaced");
    // The source is found whatever its case, and a target that does not exist yet is stored in
    // upper case.
    EXPECT_EQ(host_rename(drives, "OLD.REC", "NEWNAME.REC").error, DOS_OK);
    EXPECT_EQ(c.read("NEWNAME.REC"), "data");
    EXPECT_EQ(host_rename(drives, "newname.rec", "TARGET.REC").error, DOS_OK);  // replaces it
    // The replaced file keeps its own lower-case spelling, just as a create over an existing file
    // does.
    EXPECT_EQ(c.read("target.rec"), "data");
    EXPECT_FALSE(c.has("NEWNAME.REC"));
    // D is mapped to the same host folder as C, so the refusal below has to come from the
    // differing drive letters and not from the host's file systems.
    drives.roots[3] = c.path();
    EXPECT_EQ(host_rename(drives, "TARGET.REC", "D:\\X.REC").error, DOS_NOT_SAME_DEVICE);
    EXPECT_EQ(host_delete(drives, "Target.REC").error, DOS_OK);
    EXPECT_FALSE(c.has("target.rec"));
}

// A save writes a temporary file and renames it over the old one. On the host the rename keeps
// what the user set up around the file.
TEST_F(HostFiles, ReplacingAFileKeepsItsLinksModeAndOwner) {
    namespace fs = std::filesystem;
    // Lies outside the mapped drives, so files here can be reached from DOS names just through
    // links.
    TempFolder elsewhere;
    // Uses stat, which follows links: for a link it describes the file at the end of the chain.
    auto statOf = [](const fs::path& p) {
        struct stat info {};
        EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
        return info;
    };
    // Uses lstat, which looks at the name itself; stat would report the target and never show a
    // link.
    auto isLink = [](const fs::path& p) {
        struct stat info {};
        return ::lstat(p.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    };
    // Acts out one save. The temporary file is made anew each time with default mode and owner, so
    // whatever special mode or owner is found afterwards must have been carried over from the file
    // it replaced.
    auto replace = [&](const char* name) {
        c.file("SEQSAVE.$$$", "the new contents");
        EXPECT_EQ(host_rename(drives, "SEQSAVE.$$$", name).error, DOS_OK) << name;
        EXPECT_FALSE(c.has("SEQSAVE.$$$")) << name;
    };

    // A plain file keeps its mode and its owner and group.
    c.file("PLAIN.REC", "old");
    ::chmod((c.path() / "PLAIN.REC").c_str(), 0640);
    // Giving a file to another user needs privilege on the host, so for an ordinary user the test
    // stops here.
    ASSERT_EQ(::chown((c.path() / "PLAIN.REC").c_str(), 4321, 4322), 0);
    replace("PLAIN.REC");
    EXPECT_EQ(c.read("PLAIN.REC"), "the new contents");
    // The mask drops the file type bits of st_mode and leaves the permission bits.
    EXPECT_EQ(statOf(c.path() / "PLAIN.REC").st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(c.path() / "PLAIN.REC").st_uid, 4321u);
    EXPECT_EQ(statOf(c.path() / "PLAIN.REC").st_gid, 4322u);

    // Links to a file in another folder, absolute and relative, and a chain of two: the links
    // stay links, the file they point to gets the contents and keeps its mode, and no
    // temporary is left in either folder.
    elsewhere.file("real.rec", "old");
    ::chmod((elsewhere.path() / "real.rec").c_str(), 0604);
    fs::create_symlink(elsewhere.path() / "real.rec", c.path() / "LINK.REC");
    // A relative target is resolved from the link's own folder, so CHAIN.REC leads to LINK.REC and
    // from there to real.rec.
    fs::create_symlink("LINK.REC", c.path() / "CHAIN.REC");
    for (const char* name : {"LINK.REC", "CHAIN.REC"}) {
        // Puts the old text back, so the second round cannot pass on what the first one wrote.
        elsewhere.file("real.rec", "old");
        replace(name);
        EXPECT_TRUE(isLink(c.path() / name)) << name;
        EXPECT_EQ(elsewhere.read("real.rec"), "the new contents") << name;
        EXPECT_EQ(statOf(elsewhere.path() / "real.rec").st_mode & 07777, 0604u) << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), {}), 1) << name;
    }
    EXPECT_TRUE(isLink(c.path() / "LINK.REC"));

    // Hard links stay one file: written in place, every name sees the new contents.
    c.file("HARD.REC", "old and longer than the new contents");
    fs::create_hard_link(c.path() / "HARD.REC", elsewhere.path() / "other-name");
    // The inode number identifies the file behind its names. A plain rename would put the
    // temporary file's inode under HARD.REC and leave other-name with the old contents.
    const ino_t inode = statOf(c.path() / "HARD.REC").st_ino;
    replace("HARD.REC");
    EXPECT_EQ(statOf(c.path() / "HARD.REC").st_ino, inode);
    EXPECT_EQ(statOf(c.path() / "HARD.REC").st_nlink, 2u);
    // The old text is longer, 36 bytes against 16, so an in-place write that did not shorten the
    // file would leave a tail here.
    EXPECT_EQ(elsewhere.read("other-name"), "the new contents");

    // A link to a file not there yet: that file is written and the link stays.
    fs::create_symlink(elsewhere.path() / "later.rec", c.path() / "LATER.REC");
    replace("LATER.REC");
    EXPECT_TRUE(isLink(c.path() / "LATER.REC"));
    EXPECT_EQ(elsewhere.read("later.rec"), "the new contents");
}

// A drive with a root whose folder is absent acts like an empty floppy drive, unlike an unmapped
// letter, which gives "path not found".
TEST_F(HostFiles, AMissingDriveFolderIsADriveNotReady) {
    drives.roots[0] = c.path() / "floppy";
    int handle = -1;
    // The four calls that take a path must agree, even those whose file could not exist either.
    const Outcome outcomes[] = {host_open(drives, handles, "A:SONG.REC", DOS_READ, &handle),
                                host_create(drives, handles, "A:SONG.REC", &handle),
                                host_delete(drives, "A:X"), host_rename(drives, "A:X", "A:Y")};
    for (const Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.error, DOS_DRIVE_NOT_READY);
        EXPECT_EQ(outcome.critical, CRITICAL_NOT_READY);
        EXPECT_EQ(outcome.drive, 0);
    }
}

TEST_F(HostFiles, AFullDiskIsAShortWriteNotAnError) {
    // A file-size limit stands in for a full disk; it must not touch this process, so a child
    // writes and reports what it saw through its exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Caps files at 10 bytes. The signal raised on crossing the limit is ignored first, since
        // by default it would kill the child before the write could return.
        const rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int handle = -1;
        // _exit leaves at once, without running destructors: a normal return would let the child
        // remove the temporary folder that the parent still has to read. Codes 1 to 3 tell which
        // step failed.
        if (host_create(drives, handles, "FULL.DAT", &handle).error != DOS_OK) ::_exit(1);
        unsigned done = 0;
        const std::string text(16, 'x');
        // 16 bytes are asked for and 10 fit, so the call succeeds with a count of 10.
        const Outcome first = host_write(handles, handle, text.data(), 16, &done);
        if (first.error != DOS_OK || done != 10) ::_exit(2);
        // The file is now at the limit: nothing fits, and the count of 0 is the sole sign of it.
        const Outcome second = host_write(handles, handle, text.data(), 16, &done);
        if (second.error != DOS_OK || done != 0) ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Tells a normal exit from death by a signal, for which the exit code would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(c.read("FULL.DAT"), std::string(10, 'x'));
}

TEST_F(HostFiles, AnUnreadableFolderIsAccessDenied) {
    // Permission bits do not hold back root, so the refusal could not be brought about.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    c.file("LOCKED/A.REC", "x");
    ::chmod((c.path() / "LOCKED").c_str(), 0);
    int handle = -1;
    EXPECT_EQ(host_open(drives, handles, "LOCKED\\A.REC", DOS_READ, &handle).error,
              DOS_ACCESS_DENIED);
    EXPECT_EQ(host_create(drives, handles, "LOCKED\\B.REC", &handle).error, DOS_ACCESS_DENIED);
}

// A folder that can be read but not written into: chmod stops an ordinary user, the immutable
// flag the superuser too. False when neither works here.
bool make_unwritable(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0555);
    // Asks the host whether the mode change was enough; for root it is not, and the immutable flag
    // is tried next.
    if (::access(folder.c_str(), W_OK) != 0) return true;
    // The single quotes keep the path one word for the shell, even with blanks in it.
    const std::string command = "chattr +i '" + folder.string() + "' 2>/dev/null";
    // A successful exit of chattr is not taken as proof: the folder has to refuse writing as well.
    return std::system(command.c_str()) == 0 && ::access(folder.c_str(), W_OK) != 0;
}

// The order matters: the mode of an immutable folder cannot be changed, so the flag goes first. A
// failing chattr is ignored, as the flag is not set when the mode alone was enough.
void make_writable(const std::filesystem::path& folder) {
    const std::string command = "chattr -i '" + folder.string() + "' 2>/dev/null";
    (void)std::system(command.c_str());
    ::chmod(folder.c_str(), 0755);
}

TEST_F(HostFiles, AFolderThatCannotBeWrittenIsAWriteProtectedDisk) {
    c.file("LOCKED/A.REC", "x");
    if (!make_unwritable(c.path() / "LOCKED")) GTEST_SKIP() << "no way to lock a folder here";
    int handle = -1;
    // The three calls are made and their outcomes kept before anything is checked, so the folder
    // is unlocked again whatever they return and can be removed after the test.
    const Outcome created = host_create(drives, handles, "LOCKED\\B.REC", &handle);
    const Outcome deleted = host_delete(drives, "LOCKED\\A.REC");
    const Outcome read = host_open(drives, handles, "LOCKED\\A.REC", DOS_READ, &handle);
    make_writable(c.path() / "LOCKED");
    EXPECT_EQ(created.error, DOS_WRITE_PROTECTED);
    EXPECT_EQ(created.critical, CRITICAL_WRITE_PROTECTED);
    EXPECT_EQ(deleted.error, DOS_WRITE_PROTECTED);
    EXPECT_EQ(deleted.critical, CRITICAL_WRITE_PROTECTED);
    EXPECT_EQ(read.error, DOS_OK);  // reading is what such a disk still does
}

}  // namespace
}  // namespace vantor::dos
