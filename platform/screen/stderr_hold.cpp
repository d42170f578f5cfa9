/*
 * Between begin() and end(), descriptor 2 points at an unlinked temporary file. pass_bells() reads
 * what has arrived there since its last call, sends bells to the saved descriptor and gathers
 * other bytes in memory. end() restores descriptor 2, then writes those bytes out.
 */
#include "screen/stderr_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vantor {

namespace {

constexpr std::size_t HELD_MOST = 1 << 20;  // a runaway writer does not fill the memory

void write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put <= 0) return;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
}

}  // namespace

bool StderrHold::begin() {
    if (file_ >= 0) return true;
    char name[] = "/tmp/vantor-stderr-XXXXXX";
    const int file = ::mkstemp(name);
    if (file < 0) return false;
    ::unlink(name);
    std::fflush(stderr);
    // Asking for 3 or above keeps the copy out of a closed standard descriptor's slot.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || ::dup2(file, STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        ::close(file);
        return false;
    }
    saved_ = saved;
    file_ = file;
    readTo_ = 0;
    return true;
}

void StderrHold::pass_bells() {
    if (file_ < 0) return;
    char buffer[4096];
    for (;;) {
        // Descriptor 2 shares file_'s offset, so reading by position leaves the place of the next
        // write unmoved.
        const ssize_t got = ::pread(file_, buffer, sizeof buffer, readTo_);
        if (got <= 0) return;
        readTo_ += got;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\a')
                write_all(saved_, "\a", 1);
            else if (held_.size() < HELD_MOST)
                held_ += buffer[i];
        }
    }
}

void StderrHold::end() {
    if (file_ < 0) return;
    std::fflush(stderr);
    // Picks up what the flush just wrote, while both descriptors are still open.
    pass_bells();
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(file_);
    saved_ = file_ = -1;
    write_all(STDERR_FILENO, held_.data(), held_.size());
    held_.clear();
}

}  // namespace vantor
