// A stereo 16-bit PCM WAV file written as it grows; the header's lengths are put right when it
// is closed (and after every block, so that a file cut short by a crash is still readable).
#pragma once
#include <cstdint>
#include <cstdio>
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
    [[nodiscard]] bool is_open() const { return file_ != nullptr; }
    [[nodiscard]] std::uint64_t frames() const { return frames_; }

private:
    void write_header();
    std::FILE* file_ = nullptr;
    int sampleRate_ = 0;
    std::uint64_t frames_ = 0;
    bool failed_ = false;
};

}  // namespace vantor
