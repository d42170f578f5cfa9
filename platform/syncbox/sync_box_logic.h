// What the emulated sync box does with the System Exclusive messages it is sent, apart from
// time and wires: it frames its MIDI IN into messages, keeps the user bits, the time code
// offset and the tempo map it is given, starts and stops writing time code, and answers a dump
// request with its tempo map. Pure, so that its table of messages is tested byte by byte.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::syncbox {

using Bytes = std::vector<std::uint8_t>;

// The longest message the box takes: its map memory. The utility's largest map is 1542 bytes;
// anything longer than this is dropped whole.
inline constexpr std::size_t MESSAGE_CAPACITY = 4096;

// A tempo map message: F0 00 00 2F 02, five start bytes, 4 bytes per entry, the end entry's
// 4 bytes ending in F7. The box fresh from the factory holds one entry, 120 at location 0.
Bytes factory_tempo_map();

// What the box keeps.
struct Memory {
    Bytes userBits;  // the last user-bits message, empty when none came
    Bytes offset;    // the last time code offset message, empty when none came
    Bytes tempoMap = factory_tempo_map();
    bool writing = false;  // between a time code offset ("start writing") and a system stop
};

enum class Taken {
    nothing,     // a byte inside a message, or one the box ignores
    stored,      // a message changed the memory
    dumpWanted,  // a dump request arrived: send the tempo map
};

class MessageFramer {
public:
    // One byte from the box's MIDI IN. Real-time bytes (F8-FF) pass through a message without
    // belonging to it; any other status byte ends an unfinished message, which is dropped.
    // Gives the whole message when this byte ended one.
    std::optional<Bytes> take(std::uint8_t byte);

private:
    Bytes message_;
    bool inMessage_ = false;
    bool tooLong_ = false;
};

// Acts on one whole System Exclusive message.
Taken apply_message(Memory& memory, const Bytes& message);

// The box's own file: one message a line in hexadecimal, '#' comments. `parse` gives the
// messages of the lines it could read and the numbers of those it could not.
std::string memory_text(const Memory& memory);
void parse_memory_text(std::string_view text, Memory& memory, std::vector<int>& badLines);

}  // namespace vantor::syncbox
