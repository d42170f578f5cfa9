// A scripted card behind the stream code: bytes the card will hand over, and a record of what
// the program sent to it and wrote on the screen.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "card_link.h"
#include "song.h"

struct FakeCardLink {
    static inline std::deque<std::uint8_t> incoming;
    static inline std::vector<std::uint8_t> sent;
    static inline std::vector<std::string> notices;

    FakeCardLink() {
        incoming.clear();
        sent.clear();
        notices.clear();
        cardLink.sendData = [](std::uint8_t b) { sent.push_back(b); };
        cardLink.readData = []() -> std::uint8_t {
            if (incoming.empty()) return 0xFF;  // a real card would make the caller wait
            const std::uint8_t b = incoming.front();
            incoming.pop_front();
            return b;
        };
        cardLink.writeAtCursor = [](const char* text) { notices.emplace_back(text); };
        song = Song{};
        engine.recordMode = 0;
        engine.recordFull = 0;
        engine.recordEnded = 0;
        engine.playEnded = 0;
        engine.measureEndSeen = 0;
        engine.clockCountdown = 0;
        new_song();
    }
    int bells() const {
        int n = 0;
        for (const auto& s : notices) n += s == "\a";
        return n;
    }
};
