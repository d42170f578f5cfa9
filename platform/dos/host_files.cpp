#include "dos/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/dos_names.h"
#include "dos/dos_path.h"

namespace vantor::dos {

namespace {

constexpr int STANDARD_STREAMS = 3;  // stdin, stdout, stderr: handles 0-2 are the host's

Outcome lookup_failure(const HostLookup& lookup) {
    switch (lookup.error) {
    case DOS_DRIVE_NOT_READY: return {DOS_DRIVE_NOT_READY, CRITICAL_NOT_READY, lookup.drive};
    // DOS answers a path on a letter it does not have with "path not found"; only the
    // drive services say "invalid drive".
    case DOS_INVALID_DRIVE: return {DOS_PATH_NOT_FOUND, NO_CRITICAL, lookup.drive};
    default: return {lookup.error, NO_CRITICAL, lookup.drive};
    }
}

Outcome from_errno(int error, const HostLookup& lookup) {
    if (error == EROFS) return {DOS_WRITE_PROTECTED, CRITICAL_WRITE_PROTECTED, lookup.drive};
    struct stat info {};
    const bool folderExists = ::stat(lookup.folder.c_str(), &info) == 0;
    return {dos_error_from_errno(error, folderExists), NO_CRITICAL, lookup.drive};
}

// A folder that can be read but not written into is what a write-protected disk is to DOS:
// making or removing a file there goes through the critical-error handler.
Outcome from_errno_writing(int error, const HostLookup& lookup) {
    if ((error == EACCES || error == EPERM) && ::access(lookup.folder.c_str(), R_OK | X_OK) == 0 &&
        ::access(lookup.folder.c_str(), W_OK) != 0)
        return {DOS_WRITE_PROTECTED, CRITICAL_WRITE_PROTECTED, lookup.drive};
    return from_errno(error, lookup);
}

bool read_only(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & S_IWUSR) == 0;
}

// Opens a regular file only: a FIFO or a device would block or misbehave, and DOS cannot open
// a directory as a file.
Outcome open_regular(const HostLookup& lookup, const std::filesystem::path& path, int flags,
                     HandleTable& handles, int* handle) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return from_errno(errno, lookup);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {DOS_ACCESS_DENIED, NO_CRITICAL, lookup.drive};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int added = handles.add(fd, lookup.drive);
    if (added < 0) {
        ::close(fd);
        return {DOS_TOO_MANY_OPEN_FILES, NO_CRITICAL, lookup.drive};
    }
    *handle = added;
    return {DOS_OK, NO_CRITICAL, lookup.drive};
}

// ---- Replacing an existing file (rename onto it) ----------------------------------------------
// A program saves by writing a temporary file and renaming it over the old one, so that a
// failure never costs the old file. On the host that rename must still keep what the user set
// up around the file: a symbolic link stays a link (the file it points to is replaced, from a
// temporary in that file's own folder), the file keeps its mode and owner, and a file with
// several hard links is written in place, so that the links stay one file.

constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit on a path's links

// The file a chain of symbolic links ends at (the path itself when it is no link).
std::filesystem::path resolve_links(std::filesystem::path path) {
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

bool write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

// Copies the whole of `from` into the open `to` from its start; false on a read or write
// failure (errno says which).
bool copy_contents(const std::filesystem::path& from, int to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[1 << 16];
    bool good = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) good = false;
        if (got <= 0) break;
        if (!write_all(to, buffer, static_cast<std::size_t>(got))) {
            good = false;
            break;
        }
    }
    const int saved = errno;
    ::close(in);
    errno = saved;
    return good;
}

// The new contents go into the old file itself: its links, mode and owner stay. The new
// contents are complete beside it (`from`) before the old file is touched, and the room for
// them is taken first, so that a full disk leaves the old file as it was.
int write_in_place(const std::filesystem::path& from, const std::filesystem::path& real) {
    struct stat source {};
    if (::stat(from.c_str(), &source) != 0) return errno;
    const int fd = ::open(real.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat old {};
    ::fstat(fd, &old);
    if (source.st_size > 0) {
        const int reserved = ::posix_fallocate(fd, 0, source.st_size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            const int restored = ::ftruncate(fd, old.st_size);  // give back what was taken
            (void)restored;
            ::close(fd);
            return reserved;
        }
    }
    bool good = copy_contents(from, fd) && ::ftruncate(fd, source.st_size) == 0 && ::fsync(fd) == 0;
    const int error = good ? 0 : (errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && good) return errno;
    if (!good) return error;
    ::unlink(from.c_str());
    return 0;
}

// Gives `fd` the mode and owner of `old`; true when the owner could be kept (changing it
// needs the right to, which a user saving someone else's group-writable file lacks).
bool take_mode_and_owner(int fd, const struct stat& old) {
    ::fchmod(fd, old.st_mode & 07777);
    // Without the right to give the file away, the group alone may still be kept; whether
    // the owner came through is read back below.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        (void)groupOnly;
    }
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// `from` replaces the regular file `real` (reached through `destination`, which may be a
// link to it). 0 or the host's errno.
int replace_file(const std::filesystem::path& from, const std::filesystem::path& real,
                 const struct stat& old) {
    if (old.st_nlink > 1) return write_in_place(from, real);
    // The temporary must sit in the replaced file's own folder for the rename to be one step
    // on one file system: the program's own temporary when it is there already.
    std::filesystem::path temporary = from;
    bool own = false;
    if (from.parent_path() != real.parent_path()) {
        std::string pattern = (real.parent_path() / ("." + real.filename().string() + ".XXXXXX"));
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return write_in_place(from, real);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (!copy_contents(from, fd) || ::fsync(fd) != 0) {
            const int error = errno != 0 ? errno : EIO;
            ::close(fd);
            ::unlink(pattern.c_str());
            return error;
        }
        ::close(fd);
        temporary = pattern;
        own = true;
    }
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ownerKept = fd >= 0 && take_mode_and_owner(fd, old);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (!ownerKept) {
        if (own) ::unlink(temporary.c_str());
        return write_in_place(from, real);
    }
    if (::rename(temporary.c_str(), real.c_str()) != 0) {
        const int error = errno;
        if (own) ::unlink(temporary.c_str());
        return error;
    }
    if (own) ::unlink(from.c_str());
    return 0;
}

}  // namespace

HandleTable::HandleTable() {
    for (int h = 0; h < FIRST_FILE_HANDLE; ++h) {
        Entry& entry = entries_[static_cast<std::size_t>(h)];
        entry.open = true;
        entry.fd = h < STANDARD_STREAMS ? h : -1;
    }
}

HandleTable::~HandleTable() {
    for (int h = 0; h < MAX_HANDLES; ++h) release(h);
}

int HandleTable::add(int fd, int drive) {
    for (int h = FIRST_FILE_HANDLE; h < MAX_HANDLES; ++h) {
        Entry& entry = entries_[static_cast<std::size_t>(h)];
        if (entry.open) continue;
        entry = Entry{true, fd, true, drive};
        return h;
    }
    return -1;
}

HandleTable::Entry* HandleTable::find(int handle) {
    if (handle < 0 || handle >= MAX_HANDLES) return nullptr;
    Entry& entry = entries_[static_cast<std::size_t>(handle)];
    return entry.open ? &entry : nullptr;
}

void HandleTable::release(int handle) {
    Entry* entry = find(handle);
    if (!entry) return;
    if (entry->ownsFd && entry->fd >= 0) ::close(entry->fd);
    *entry = Entry{};
}

Outcome host_create(const DriveTable& drives, HandleTable& handles, std::string_view path,
                    int* handle) {
    const HostLookup lookup = map_dos_path(drives, path);
    if (lookup.error != DOS_OK) return lookup_failure(lookup);
    std::filesystem::path target;
    if (lookup.hostName) {
        target = lookup.host_path();
        if (read_only(target)) return {DOS_ACCESS_DENIED, NO_CRITICAL, lookup.drive};
    } else {
        // A new name is stored as DOS stores it: upper case, cut to 8.3.
        const std::string name = stored_name(lookup.last);
        if (name.empty()) return {DOS_PATH_NOT_FOUND, NO_CRITICAL, lookup.drive};
        target = lookup.folder / name;
    }
    const Outcome opened =
        open_regular(lookup, target, O_RDWR | O_CREAT | O_TRUNC, handles, handle);
    if (opened.error == DOS_ACCESS_DENIED && !lookup.hostName)
        return from_errno_writing(EACCES, lookup);
    return opened;
}

Outcome host_open(const DriveTable& drives, HandleTable& handles, std::string_view path,
                  DosOpenMode mode, int* handle) {
    const HostLookup lookup = map_dos_path(drives, path);
    if (lookup.error != DOS_OK) return lookup_failure(lookup);
    if (lookup.last.empty()) return {DOS_PATH_NOT_FOUND, NO_CRITICAL, lookup.drive};
    if (!lookup.hostName) return {DOS_FILE_NOT_FOUND, NO_CRITICAL, lookup.drive};
    int flags = O_RDONLY;
    if (mode == DOS_WRITE)
        flags = O_WRONLY;
    else if (mode == DOS_READ_WRITE)
        flags = O_RDWR;
    else if (mode != DOS_READ)
        return {DOS_INVALID_ACCESS_CODE, NO_CRITICAL, lookup.drive};
    if (flags != O_RDONLY && read_only(lookup.host_path()))
        return {DOS_ACCESS_DENIED, NO_CRITICAL, lookup.drive};
    return open_regular(lookup, lookup.host_path(), flags, handles, handle);
}

Outcome host_read(HandleTable& handles, int handle, void* buffer, unsigned count, unsigned* done) {
    *done = 0;
    HandleTable::Entry* entry = handles.find(handle);
    if (!entry) return {DOS_INVALID_HANDLE};
    if (entry->fd < 0) return {DOS_ACCESS_DENIED, NO_CRITICAL, entry->drive};
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (*done < count) {
        const ssize_t got = ::read(entry->fd, bytes + *done, count - *done);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EIO) return {DOS_READ_FAULT, NO_CRITICAL, entry->drive};
            // A handle opened for writing only: DOS says "access denied".
            if (errno == EBADF) return {DOS_ACCESS_DENIED, NO_CRITICAL, entry->drive};
            return {dos_error_from_errno(errno, true), NO_CRITICAL, entry->drive};
        }
        *done += static_cast<unsigned>(got);
    }
    return {DOS_OK, NO_CRITICAL, entry->drive};
}

Outcome host_write(HandleTable& handles, int handle, const void* buffer, unsigned count,
                   unsigned* done) {
    *done = 0;
    HandleTable::Entry* entry = handles.find(handle);
    if (!entry) return {DOS_INVALID_HANDLE};
    if (entry->fd < 0) return {DOS_ACCESS_DENIED, NO_CRITICAL, entry->drive};
    if (count == 0) {
        const off_t position = ::lseek(entry->fd, 0, SEEK_CUR);
        if (position >= 0 && ::ftruncate(entry->fd, position) != 0 && errno == EROFS)
            return {DOS_WRITE_PROTECTED, CRITICAL_WRITE_PROTECTED, entry->drive};
        return {DOS_OK, NO_CRITICAL, entry->drive};
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (*done < count) {
        const ssize_t put = ::write(entry->fd, bytes + *done, count - *done);
        if (put > 0) {
            *done += static_cast<unsigned>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        const int error = put < 0 ? errno : ENOSPC;
        switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return {DOS_OK, NO_CRITICAL, entry->drive};  // the short count says it
        case EROFS: return {DOS_WRITE_PROTECTED, CRITICAL_WRITE_PROTECTED, entry->drive};
        case EIO: return {DOS_WRITE_FAULT, NO_CRITICAL, entry->drive};
        case EBADF: return {DOS_ACCESS_DENIED, NO_CRITICAL, entry->drive};
        default: return {dos_error_from_errno(error, true), NO_CRITICAL, entry->drive};
        }
    }
    return {DOS_OK, NO_CRITICAL, entry->drive};
}

Outcome host_close(HandleTable& handles, int handle) {
    if (!handles.find(handle)) return {DOS_INVALID_HANDLE};
    handles.release(handle);
    return {DOS_OK};
}

Outcome host_delete(const DriveTable& drives, std::string_view path) {
    const HostLookup lookup = map_dos_path(drives, path);
    if (lookup.error != DOS_OK) return lookup_failure(lookup);
    if (lookup.last.empty()) return {DOS_PATH_NOT_FOUND, NO_CRITICAL, lookup.drive};
    if (!lookup.hostName) return {DOS_FILE_NOT_FOUND, NO_CRITICAL, lookup.drive};
    const std::filesystem::path target = lookup.host_path();
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return {DOS_ACCESS_DENIED, NO_CRITICAL, lookup.drive};
    if (read_only(target)) return {DOS_ACCESS_DENIED, NO_CRITICAL, lookup.drive};
    if (::unlink(target.c_str()) != 0) return from_errno_writing(errno, lookup);
    return {DOS_OK, NO_CRITICAL, lookup.drive};
}

Outcome host_rename(const DriveTable& drives, std::string_view from, std::string_view to) {
    const HostLookup source = map_dos_path(drives, from);
    if (source.error != DOS_OK) return lookup_failure(source);
    if (source.last.empty()) return {DOS_PATH_NOT_FOUND, NO_CRITICAL, source.drive};
    if (!source.hostName) return {DOS_FILE_NOT_FOUND, NO_CRITICAL, source.drive};
    const HostLookup target = map_dos_path(drives, to);
    if (target.error != DOS_OK) return lookup_failure(target);
    if (target.drive != source.drive) return {DOS_NOT_SAME_DEVICE, NO_CRITICAL, source.drive};
    std::filesystem::path destination;
    if (target.hostName) {
        destination = target.host_path();
    } else {
        const std::string name = stored_name(target.last);
        if (name.empty()) return {DOS_PATH_NOT_FOUND, NO_CRITICAL, target.drive};
        destination = target.folder / name;
    }
    const std::filesystem::path moved = source.host_path();
    const std::filesystem::path real = resolve_links(destination);
    struct stat old {};
    const bool replacing = ::stat(real.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    struct stat moving {};
    // Renaming a file onto itself (another spelling, or a link to it) changes nothing.
    const bool same = replacing && ::stat(moved.c_str(), &moving) == 0 &&
                      moving.st_dev == old.st_dev && moving.st_ino == old.st_ino;
    if (replacing && !same) {
        const int error = replace_file(moved, real, old);
        if (error == ENOSPC || error == EDQUOT || error == EFBIG)
            return {DOS_DISK_FULL, NO_CRITICAL, source.drive};
        if (error != 0) return from_errno(error, source);
        return {DOS_OK, NO_CRITICAL, source.drive};
    }
    // A link to nothing yet: the file it names is the one written, the link stays.
    if (real != destination && !replacing) {
        if (::rename(moved.c_str(), real.c_str()) == 0) return {DOS_OK, NO_CRITICAL, source.drive};
        if (errno != EXDEV) return from_errno(errno, source);
        const int fd = ::open(real.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return from_errno(errno, source);
        const bool good = copy_contents(moved, fd) && ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (!good) {
            ::unlink(real.c_str());
            return from_errno(error, source);
        }
        ::unlink(moved.c_str());
        return {DOS_OK, NO_CRITICAL, source.drive};
    }
    if (::rename(moved.c_str(), destination.c_str()) != 0) return from_errno(errno, source);
    return {DOS_OK, NO_CRITICAL, source.drive};
}

}  // namespace vantor::dos
