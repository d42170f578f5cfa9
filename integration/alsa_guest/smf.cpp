/*
 * Writes timed MIDI messages as a one-track Standard MIDI File and reads such files back with
 * times in milliseconds. The writer picks a tempo that makes one tick a millisecond, so times need
 * only rounding. The reader first gathers messages and tempo changes from the tracks by tick, and
 * converts to milliseconds at the end, because a tempo in one track also governs the others. On
 * failure it fills `error` and returns an empty list; on success it leaves `error` untouched.
 */
#include "smf.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace vantor::testing {
namespace {

// Most significant byte first: 300 in four bytes becomes 00 00 01 2C.
void put_number(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Splits the value into groups of seven bits, lowest first, then writes them highest first with
// the top bit set on all but the last. 200 becomes 81 48. The do loop makes zero one byte, and
// five groups are enough for 32 bits.
void put_variable(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count-- > 0)
        out.push_back(static_cast<std::uint8_t>(groups[count] | (count ? 0x80 : 0)));
}

// Data bytes after a channel status.
int data_bytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

bool write_midi_file(const std::string& path, const std::vector<TimedMessage>& messages) {
    std::vector<std::uint8_t> track;
    // 480 ticks a quarter at 480000 microseconds a quarter: a tick is a millisecond.
    put_variable(track, 0);
    // The tempo event: 07 53 00 is 480000.
    track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0x53, 0x00});
    long last = 0;
    for (const TimedMessage& m : messages) {
        const long tick = std::lround(m.ms);
        // Times are stored as distances from the message before, so 250 ms followed by 410 ms
        // writes 160. Messages must come in time order, as a negative distance would wrap to a
        // huge one.
        put_variable(track, static_cast<std::uint32_t>(tick - last));
        last = tick;
        if (m.bytes.front() == 0xF0) {
            track.push_back(0xF0);
            // The length leaves out the leading F0 but counts the closing F7: F0 7E 01 F7 is
            // stored as F0 03 7E 01 F7.
            put_variable(track, static_cast<std::uint32_t>(m.bytes.size() - 1));
            track.insert(track.end(), m.bytes.begin() + 1, m.bytes.end());
        } else {
            track.insert(track.end(), m.bytes.begin(), m.bytes.end());
        }
    }
    put_variable(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    // Format 0, one track, and 01 E0 for 480 ticks a quarter.
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The header needs the track's size, which is why the track is built in its own buffer first.
    put_number(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

std::vector<TimedMessage> read_midi_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    std::size_t at = 0;
    bool bad = false;
    // Reading past the end gives 0 and sets `bad`, so the parsing below needs no check at each
    // byte; the loops stop on `bad` and the result is then discarded.
    auto byte = [&]() -> std::uint8_t {
        if (at >= data.size()) {
            bad = true;
            return 0;
        }
        return data[at++];
    };
    auto number = [&](int bytes) {
        std::uint32_t value = 0;
        while (bytes-- > 0) value = (value << 8) | byte();
        return value;
    };
    // The reverse of put_variable, limited to four bytes: 81 48 gives 200.
    auto variable = [&] {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return value;
    };
    // The letters "MThd" and a header length of 6. An empty file fails here too, as its bytes read
    // as 0.
    if (number(4) != 0x4D546864 || number(4) != 6) {
        error = path + ": not a MIDI file";
        return {};
    }
    number(2);
    const std::uint32_t tracks = number(2);
    const std::uint32_t division = number(2);
    if (division & 0x8000) {
        error = path + ": SMPTE time is not read here";
        return {};
    }

    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> ticked;
    // Tempo in microseconds a quarter, keyed by the tick where it starts; 500000 holds until the
    // file sets another.
    std::map<std::uint64_t, std::uint32_t> tempos{{0, 500000}};
    for (std::uint32_t t = 0; t < tracks && !bad; ++t) {
        if (number(4) != 0x4D54726B) {
            error = path + ": a track without its header";
            return {};
        }
        const std::size_t end = at + number(4);
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (at < end && !bad) {
            tick += variable();
            std::uint8_t status = byte();
            if (status == 0xFF) {
                const std::uint8_t type = byte();
                const std::uint32_t length = variable();
                // Of the meta events only the tempo is kept; the rest are skipped by their length,
                // but their delta times have already been added to `tick`.
                if (type == 0x51 && length == 3)
                    tempos[tick] = number(3);
                else
                    at += length;
            } else if (status == 0xF0 || status == 0xF7) {
                std::vector<std::uint8_t> message;
                if (status == 0xF0) message.push_back(0xF0);
                const std::uint32_t length = variable();
                for (std::uint32_t i = 0; i < length; ++i) message.push_back(byte());
                ticked.emplace_back(tick, std::move(message));
            } else {
                std::vector<std::uint8_t> message;
                // A data byte in the status place means running status: the last channel status
                // applies and this byte is the first data byte. After 90 3C 40, the bytes 3C 00
                // read as 90 3C 00. `status` is replaced as well because data_bytes below depends
                // on it.
                if (status < 0x80) {
                    message = {running, status};
                    status = running;
                } else {
                    running = status;
                    message = {status, byte()};
                }
                if (data_bytes(status) == 2) message.push_back(byte());
                ticked.emplace_back(tick, std::move(message));
            }
        }
        at = end;
    }
    if (bad) {
        error = path + ": the file ends inside an event";
        return {};
    }
    // Stable, so that messages on the same tick keep their order in the file.
    std::stable_sort(ticked.begin(), ticked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TimedMessage> result;
    for (auto& [tick, bytes] : ticked) {
        // Milliseconds up to `tick` through every tempo before it.
        double ms = 0;
        std::uint64_t from = 0;
        std::uint32_t tempo = 500000;
        // Adds up each stretch of constant tempo before the message. With 480 ticks a quarter,
        // 500000 up to tick 480 and 250000 from there, a message at tick 960 falls at 500 + 250 =
        // 750 ms.
        for (const auto& [changeTick, changeTempo] : tempos) {
            if (changeTick >= tick) break;
            ms += static_cast<double>(changeTick - from) * tempo / division / 1000.0;
            from = changeTick;
            tempo = changeTempo;
        }
        ms += static_cast<double>(tick - from) * tempo / division / 1000.0;
        result.push_back({ms, std::move(bytes)});
    }
    return result;
}

}  // namespace vantor::testing
