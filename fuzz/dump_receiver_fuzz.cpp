// The dump receiver on any MIDI IN bytes, checked against the rule it keeps: real-time bytes
// are not part of anything, bytes before the first F0 are dropped, another status byte cuts
// the reply off (an F0 starting it over), the reply runs to its first F7, and it reaches the
// image only when it ended and fits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dump_receiver.h"

namespace {

DumpReceiver receiver;

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "dump_receiver_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!allocate_map_image()) std::abort();
    fill_default_map();
    const std::vector<std::uint8_t> before(mapImage, mapImage + MAP_IMAGE_SIZE);

    // The reply as the rule gives it.
    std::vector<std::uint8_t> expected;
    bool started = false, ended = false, over = false;
    for (std::size_t i = 0; i < size && !ended && !over; ++i) {
        const std::uint8_t b = data[i];
        if (b >= 0xF8) continue;
        if (!started) {
            started = b == 0xF0;
            if (started) expected.push_back(b);
            continue;
        }
        if ((b & 0x80) != 0 && b != 0xF7) {  // a status byte cuts the reply off
            expected.clear();
            started = b == 0xF0;
            if (started) expected.push_back(b);
            continue;
        }
        if (expected.size() == DUMP_CAPACITY) {
            over = true;
            break;
        }
        expected.push_back(b);
        ended = b == 0xF7;
    }

    reset_dump(&receiver);
    for (std::size_t i = 0; i < size; ++i) {
        const DumpState state = take_dump_byte(&receiver, data[i]);
        check(receiver.length <= DUMP_CAPACITY, "stored past the receiver's buffer");
        check(state == receiver.state, "the state given is not the state kept");
    }
    const DumpState wanted = over ? OVERFLOW : ended ? DONE : started ? IN_MESSAGE : WAIT_START;
    check(receiver.state == wanted, "wrong final state");
    check(std::vector<std::uint8_t>(receiver.bytes, receiver.bytes + receiver.length) == expected,
          "the bytes kept are not the reply");

    const bool stored = store_dump_reply(receiver);
    const bool wholeEntries = expected.size() >= MIN_TEMPO_MAP_MESSAGE &&
                              (expected.size() - MIN_TEMPO_MAP_MESSAGE) % ENTRY_SIZE == 0;
    check(stored == (ended && wholeEntries), "stored the wrong reply");
    if (!stored) {
        check(std::memcmp(before.data(), mapImage, MAP_IMAGE_SIZE) == 0,
              "refused reply changed the map");
        return 0;
    }
    check(std::memcmp(before.data(), mapImage, TEMPO_MAP_AT) == 0, "offsets 0-31 changed");
    check(mapEnd == TEMPO_MAP_AT + expected.size(), "mapEnd not after the reply");
    check(std::memcmp(mapImage + TEMPO_MAP_AT, expected.data(), expected.size()) == 0,
          "the image does not hold the reply");
    check(mapImage[mapEnd] == MESSAGE_END && mapImage[mapEnd + 1] == IMAGE_END, "end marks");
    return 0;
}
