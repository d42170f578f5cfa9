#pragma once
#include <cstdint>
#include <vector>

#include "card_dispatch.h"
#include "fake_card_link.h"
#include "song.h"

// The card hands these bytes to the host one interrupt after another.
inline void card_sends(const std::vector<std::uint8_t>& bytes) {
    FakeCardLink::incoming.insert(FakeCardLink::incoming.end(), bytes.begin(), bytes.end());
    while (!FakeCardLink::incoming.empty()) {
        const std::uint8_t b = FakeCardLink::incoming.front();
        FakeCardLink::incoming.pop_front();
        process_card_byte(b);
    }
}

inline std::vector<std::uint8_t> stream_bytes(int slot, int from, int to) {
    return {song.trackStream[slot] + from - 1, song.trackStream[slot] + to};
}

// Walks the items from index 1; the index of the closing 0xFC, or 0 when the walk breaks.
inline int walk_to_data_end(int slot) {
    int i = 1;
    while (i < STREAM_SIZE) {
        const std::uint8_t* s = song.trackStream[slot];
        if (s[i - 1] < 0xF0 && s[i] == MARK_DATA_END) return i + 1;
        const int length = stream_item_length(s, i);
        if (length == 0) return 0;
        i += length;
    }
    return 0;
}
