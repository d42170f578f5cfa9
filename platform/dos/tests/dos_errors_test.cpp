/*
 * Checks two translations by table: DOS error codes to their message texts, and host errno values
 * to DOS error codes. The two do not depend on each other, and each row is a separate check that
 * prints its number when it fails.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "api/dos.h"
#include "dos/host_errors.h"

namespace vantor::dos {
namespace {

TEST(DosErrors, CodesHaveTheUsualTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {DOS_INVALID_FUNCTION, "Invalid function"},
        {DOS_FILE_NOT_FOUND, "File not found"},
        {DOS_PATH_NOT_FOUND, "Path not found"},
        {DOS_TOO_MANY_OPEN_FILES, "Too many open files"},
        {DOS_ACCESS_DENIED, "Access denied"},
        {DOS_INVALID_HANDLE, "Invalid handle"},
        {7, "Memory control blocks destroyed"},
        {DOS_INSUFFICIENT_MEMORY, "Insufficient memory"},
        {9, "Invalid memory block address"},
        {DOS_INVALID_ENVIRONMENT, "Invalid environment"},
        {DOS_INVALID_FORMAT, "Invalid format"},
        {12, "Invalid access code"},
        {13, "Invalid data"},
        {DOS_INVALID_DRIVE, "Invalid drive"},
        {DOS_NO_MORE_FILES, "No more files"},
        {DOS_WRITE_PROTECTED, "Disk write-protected"},
        {DOS_DRIVE_NOT_READY, "Drive not ready"},
        {DOS_GENERAL_FAILURE, "General failure"},
        {DOS_DISK_FULL, "Insufficient disk space"},
        {80, "File exists"},
        {88, "Network data fault"},
        // Reserved numbers, numbers past DOS's table, and the shell's "no COMSPEC" code.
        {0, "Unknown DOS error"},
        {14, "Unknown DOS error"},
        {45, "Unknown DOS error"},
        {89, "Unknown DOS error"},
        {98, "Unknown DOS error"},
        {-1, "Unknown DOS error"},
        {100000, "Unknown DOS error"},
    };
    // A std::string cannot be built from a null pointer, so dos_error_text has to return a text
    // for each code here, even -1 and 100000.
    for (const Case& c : cases) EXPECT_EQ(std::string(dos_error_text(c.code)), c.text) << c.code;
}

// The errno value alone cannot settle ENOENT: with the folder present the file is missing, without
// it the path is. ENOTDIR gives path not found even when folderExists is true. Several host errors
// share one DOS code, as EACCES, EPERM and EISDIR do, and EPROTO comes out as a general failure.
TEST(DosErrors, HostErrorsInDosTerms) {
    struct Case {
        int error;
        bool folderExists;
        int code;
    } cases[] = {
        {ENOENT, true, DOS_FILE_NOT_FOUND},      {ENOENT, false, DOS_PATH_NOT_FOUND},
        {ENOTDIR, true, DOS_PATH_NOT_FOUND},     {EACCES, true, DOS_ACCESS_DENIED},
        {EPERM, true, DOS_ACCESS_DENIED},        {EISDIR, true, DOS_ACCESS_DENIED},
        {EMFILE, true, DOS_TOO_MANY_OPEN_FILES}, {ENFILE, true, DOS_TOO_MANY_OPEN_FILES},
        {EBADF, true, DOS_INVALID_HANDLE},       {ENOMEM, true, DOS_INSUFFICIENT_MEMORY},
        {ENOSPC, true, DOS_DISK_FULL},           {EXDEV, true, DOS_NOT_SAME_DEVICE},
        {EPROTO, true, DOS_GENERAL_FAILURE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_error_from_errno(c.error, c.folderExists), c.code) << c.error;
}

}  // namespace
}  // namespace vantor::dos
