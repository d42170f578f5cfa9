// A host that answers the card's track data requests from per-track streams, the way the
// suite's players do (timing byte, then the message as stored, running status allowed), and
// keeps every other byte the card sent with the time it came.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "card_host.h"
#include "mpu401/midi_in_framer.h"

namespace vantor::testing {

class TrackFeeder {
public:
    explicit TrackFeeder(CardHost& cardHost) : h_(cardHost) {
        h_.onEvent = [this] { service(); };
    }
    ~TrackFeeder() { h_.onEvent = nullptr; }

    void set_track(int track, std::vector<std::uint8_t> stream) {
        streams_[static_cast<std::size_t>(track)] = std::move(stream);
    }
    // The conductor's items: 0xF8, or T and a command (with its data byte for 0xE0-0xEF), or T FC.
    void set_conductor(std::vector<std::uint8_t> stream) { conductor_ = std::move(stream); }

    void service() {
        while (h_.has_byte()) {
            const std::uint8_t b = h_.read();
            // A system message after the FF prefix is data, whatever its bytes look like.
            if (inSystem_) {
                host.push_back({b, h_.now()});
                if (systemLeft_ == -1) {  // its status
                    systemLeft_ = b == 0xF0 ? -2 : b == 0xF2 ? 2 : b == 0xF3 ? 1 : 0;
                    inSystem_ = systemLeft_ != 0;
                } else if (systemLeft_ == -2) {
                    inSystem_ = b != 0xF7;
                } else {
                    inSystem_ = --systemLeft_ > 0;
                }
                continue;
            }
            if (b == mpu::MSG_SYSTEM_PREFIX) {
                host.push_back({b, h_.now()});
                inSystem_ = true;
                systemLeft_ = -1;
                continue;
            }
            if (b == mpu::MSG_CONDUCTOR_REQUEST) {
                conductorRequests.push_back(h_.now());
                answer_conductor();
            } else if (b >= mpu::MSG_TRACK_REQUEST && b < mpu::MSG_TRACK_REQUEST + 8) {
                requests.push_back(
                    {static_cast<std::uint8_t>(b - mpu::MSG_TRACK_REQUEST), h_.now()});
                answer(b - mpu::MSG_TRACK_REQUEST);
            } else if (b != mpu::MSG_ACK) {  // acknowledges of the test's own commands
                host.push_back({b, h_.now()});
            }
        }
    }

    std::vector<TimedByte> requests;  // track index and when it was asked
    std::vector<TimedByte> host;      // every other byte but acknowledges
    std::vector<Nanos> conductorRequests;

private:
    void answer_conductor() {
        std::size_t& p = conductorPos_;
        if (p >= conductor_.size()) return;
        std::vector<std::uint8_t> item{conductor_[p++]};
        if (item[0] != 0xF8) {
            const std::uint8_t c = conductor_[p++];
            item.push_back(c);
            if (c >= 0xE0 && c <= 0xEF) item.push_back(conductor_[p++]);
        }
        h_.write_data(item);
    }

    void answer(int t) {
        auto& s = streams_[static_cast<std::size_t>(t)];
        auto& p = pos_[static_cast<std::size_t>(t)];
        if (p >= s.size()) return;  // nothing left: the card waits (a faulty host)
        std::vector<std::uint8_t> item;
        if (s[p] == 0xF8) {
            item.push_back(s[p++]);
        } else {
            item.push_back(s[p++]);  // timing byte
            const std::uint8_t n = s[p++];
            item.push_back(n);
            int data = 0;
            if (n < 0x80) {
                data = lastCount_[static_cast<std::size_t>(t)] - 1;
            } else if (n < 0xF0) {
                data = mpu::data_bytes_for(n);
                lastCount_[static_cast<std::size_t>(t)] = data;
            }
            for (int i = 0; i < data; ++i) item.push_back(s[p++]);
        }
        h_.write_data(item);
    }

    CardHost& h_;
    std::array<std::vector<std::uint8_t>, 8> streams_{};
    std::array<std::size_t, 8> pos_{};
    std::array<int, 8> lastCount_{};
    std::vector<std::uint8_t> conductor_;
    std::size_t conductorPos_ = 0;
    bool inSystem_ = false;
    int systemLeft_ = 0;  // -1: its status next; -2: an exclusive, up to its F7
};

// MIDI OUT cut into messages (status byte and its data; real-time bytes alone), with the time
// the first byte started, in ms from `origin`.
struct OutMessage {
    double atMs;
    std::string bytes;
    bool operator==(const OutMessage& o) const {
        return bytes == o.bytes && std::abs(atMs - o.atMs) < 1e-6;
    }
};

inline std::vector<OutMessage> out_messages(const std::vector<TimedByte>& bytes, Nanos origin,
                                            bool withRealTime = true) {
    std::vector<OutMessage> messages;
    std::vector<std::uint8_t> current;
    Nanos start = 0;
    auto flush = [&] {
        if (!current.empty())
            messages.push_back({static_cast<double>(start - origin) / 1e6, hex(current)});
        current.clear();
    };
    for (const TimedByte& b : bytes) {
        if (b.byte >= 0xF8) {
            if (withRealTime)
                messages.push_back({static_cast<double>(b.at - origin) / 1e6, hex({b.byte})});
            continue;
        }
        if (b.byte >= 0x80) {
            flush();
            start = b.at;
        }
        current.push_back(b.byte);
    }
    flush();
    std::stable_sort(messages.begin(), messages.end(),
                     [](const OutMessage& a, const OutMessage& b) { return a.atMs < b.atMs; });
    return messages;
}

inline std::ostream& operator<<(std::ostream& os, const OutMessage& m) {
    return os << m.atMs << " ms: " << m.bytes;
}

}  // namespace vantor::testing
