#include "synth/wav_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vantor {

namespace {
void put16(std::uint8_t*& p, std::uint16_t v) {
    *p++ = static_cast<std::uint8_t>(v);
    *p++ = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t*& p, std::uint32_t v) {
    put16(p, static_cast<std::uint16_t>(v));
    put16(p, static_cast<std::uint16_t>(v >> 16));
}
// Rounded half away from zero, as lround would, but without libm: every program would load it at
// its start for this one call. A float's value plus or minus a half is exact in a double, so
// the truncation rounds exactly. A NaN is silence (what lround's result came to).
std::int16_t to_pcm(float sample) {
    if (std::isnan(sample)) return 0;
    const double scaled = static_cast<double>(std::clamp(sample, -1.0F, 1.0F) * 32767.0F);
    return static_cast<std::int16_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
}
constexpr int CHANNELS = 2;
constexpr int BYTES_PER_FRAME = CHANNELS * 2;
constexpr std::size_t HEADER_SIZE = 44;
}  // namespace

bool WavWriter::open(const std::string& path, int sampleRate, std::string& error) {
    close();
    const auto refuse = [&](const std::string& why) {
        error = "cannot write the audio file " + path + ": " + why;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    };
    // Emptied only once it is known to be ours: a program of the suite started from another's
    // DOS shell inherits its VANTOR_AUDIO_FILE, and must not cut the file that one is writing.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return refuse(std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return refuse("another program is writing it");
    // (A pipe or a device has nothing to empty; what it takes is found out below.)
    if (::ftruncate(fd_, 0) != 0 && errno != EINVAL) return refuse(std::strerror(errno));
    path_ = path;
    sampleRate_ = sampleRate;
    frames_ = 0;
    failure_.clear();
    // A file that takes not even its header (a full disk) is refused here, not taken in
    // silence; so is a pipe, where the header could not be put right as the file grows.
    if (!write_header())
        return refuse(errno == ESPIPE ? "it is a pipe, and a WAV file's lengths are written at its "
                                        "start as it grows"
                                      : std::strerror(errno));
    return true;
}

namespace {
// All of `size` bytes at `offset`; false with errno set when the file takes less.
bool write_all_at(int fd, const std::uint8_t* bytes, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}
}  // namespace

bool WavWriter::write_header() {
    // The data chunk's length field holds at most 4 GiB; a longer file keeps the largest.
    const std::uint64_t data =
        std::min<std::uint64_t>(frames_ * BYTES_PER_FRAME, 0xFFFFFFFFULL - 36);
    std::uint8_t header[HEADER_SIZE];
    std::uint8_t* p = header;
    std::memcpy(p, "RIFF", 4);
    p += 4;
    put32(p, static_cast<std::uint32_t>(36 + data));
    std::memcpy(p, "WAVEfmt ", 8);
    p += 8;
    put32(p, 16);
    put16(p, 1);  // PCM
    put16(p, CHANNELS);
    put32(p, static_cast<std::uint32_t>(sampleRate_));
    put32(p, static_cast<std::uint32_t>(sampleRate_ * BYTES_PER_FRAME));
    put16(p, BYTES_PER_FRAME);
    put16(p, 16);
    std::memcpy(p, "data", 4);
    p += 4;
    put32(p, static_cast<std::uint32_t>(data));
    return write_all_at(fd_, header, sizeof header, 0);
}

void WavWriter::fail(int error) {
    if (!failure_.empty()) return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  static_cast<double>(frames_) / std::max(sampleRate_, 1));
    failure_ = "writing the audio file " + path_ + " failed after " + seconds +
               " s: " + std::strerror(error);
}

void WavWriter::write(const float* left, const float* right, std::uint32_t frames) {
    if (fd_ < 0 || !failure_.empty() || frames == 0) return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * BYTES_PER_FRAME);
    std::uint8_t* p = bytes.data();
    for (std::uint32_t i = 0; i < frames; ++i) {
        put16(p, static_cast<std::uint16_t>(to_pcm(left[i])));
        put16(p, static_cast<std::uint16_t>(to_pcm(right[i])));
    }
    const auto end = static_cast<off_t>(HEADER_SIZE + frames_ * BYTES_PER_FRAME);
    if (!write_all_at(fd_, bytes.data(), bytes.size(), end)) {
        // A full disk, a size limit: what was written stays a readable file. The part of the
        // block that went in is cut off; where it cannot be, it lies past the data's length,
        // which readers stop at.
        fail(errno);
        [[maybe_unused]] const int cut = ::ftruncate(fd_, end);
        return;
    }
    frames_ += frames;
    if (!write_header()) fail(errno);
}

void WavWriter::close() {
    if (fd_ < 0) return;
    if (failure_.empty() && !write_header()) fail(errno);
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
}

}  // namespace vantor
