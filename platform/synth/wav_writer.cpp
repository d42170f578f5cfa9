#include "synth/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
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
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the audio file " + path + ": " + std::strerror(errno);
        return false;
    }
    sampleRate_ = sampleRate;
    frames_ = 0;
    failed_ = false;
    write_header();
    return true;
}

void WavWriter::write_header() {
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
    const long end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) failed_ = true;
    if (end > 0) std::fseek(file_, end, SEEK_SET);
}

void WavWriter::write(const float* left, const float* right, std::uint32_t frames) {
    if (!file_ || failed_ || frames == 0) return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * BYTES_PER_FRAME);
    std::uint8_t* p = bytes.data();
    for (std::uint32_t i = 0; i < frames; ++i) {
        put16(p, static_cast<std::uint16_t>(to_pcm(left[i])));
        put16(p, static_cast<std::uint16_t>(to_pcm(right[i])));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;  // a full disk: what was written stays a readable file
        return;
    }
    frames_ += frames;
    write_header();
}

void WavWriter::close() {
    if (!file_) return;
    write_header();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace vantor
