// A stereo 16-bit PCM WAV file written as it grows; the header's lengths are put right when it
// is closed (and after every block, so that a file cut short by a crash is still readable).
// Written with plain system calls, not a buffered stream: every block is in the file when
// write() returns, and a write that fails is known at once, so the header never counts a block
// that is not there.
#pragma once
#include <cstdint>
#include <string>

namespace vantor {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False with a one-line `error` when the file cannot be created.
    bool open(const std::string& path, int sampleRate, std::string& error);
    // Samples in -1..1, clipped.
    void write(const float* left, const float* right, std::uint32_t frames);
    void close();
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    [[nodiscard]] std::uint64_t frames() const { return frames_; }
    // Empty while every write went in; else one line saying what stopped the file (a full
    // disk, a size limit) and how much of it was written. Nothing more is written after it.
    [[nodiscard]] const std::string& failure() const { return failure_; }

private:
    bool write_header();
    void fail(int error);
    std::string path_;
    int fd_ = -1;
    int sampleRate_ = 0;
    std::uint64_t frames_ = 0;
    std::string failure_;
};

}  // namespace vantor
