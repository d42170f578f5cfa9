// What the stream code (recorder, track player, dispatcher) needs from outside: the card's
// data transfers and a place to write notices. The driver fills this in at start; the unit
// tests put a scripted card behind it.
#pragma once
#include <cstdint>

struct CardLink {
    void (*sendData)(std::uint8_t byte) = nullptr;      // waits until the card can take a byte
    std::uint8_t (*readData)() = nullptr;               // waits until the card has a byte
    void (*writeAtCursor)(const char* text) = nullptr;  // a notice; "\a" rings the bell
};

extern CardLink cardLink;

// Notices at the cursor: the text followed by the byte's decimal value, no line break.
void report_unknown(const char* text, std::uint8_t value);
void ring_bell();
