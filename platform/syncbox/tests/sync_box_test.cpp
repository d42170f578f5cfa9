// The box as a device: its reply's timing on the wire, and its memory file between runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "machine/scheduler.h"
#include "syncbox/sync_box.h"

namespace {

using vantor::MIDI_BYTE_TIME;
using vantor::Nanos;
using vantor::NS_PER_MS;
using vantor::Scheduler;
using vantor::SyncBox;
namespace fs = std::filesystem;

// Stands in for the card's MIDI input. Each byte is kept with two times, the wire start the box
// claims for it and the scheduler's clock at the call, so a test can tell a wrong stamp from a
// late delivery.
struct CardIn final : vantor::MidiByteSink {
    void midi_byte(std::uint8_t byte, Nanos start) override {
        bytes.push_back(byte);
        starts.push_back(start);
        deliveredAt.push_back(scheduler->now());
    }
    // Set by Rig's constructor; it must be in place before the first byte arrives, since midi_byte
    // reads the clock through it.
    Scheduler* scheduler = nullptr;
    std::vector<std::uint8_t> bytes;
    std::vector<Nanos> starts;
    std::vector<Nanos> deliveredAt;
};

class Rig {
public:
    explicit Rig(fs::path file = {}) : box(scheduler, cardIn, std::move(file)) {
        cardIn.scheduler = &scheduler;
    }
    // Bytes from the card's MIDI OUT, back to back from `at`.
    Nanos send(const std::vector<std::uint8_t>& bytes, Nanos at) {
        // The clock is brought to each byte's start before the byte goes in, so timers due by then
        // run first. The result is the end of the last byte: six bytes sent from 5 ms return 5 ms
        // plus six byte times.
        for (std::uint8_t b : bytes) {
            run_until(at);
            box.midi_byte(b, at);
            at += MIDI_BYTE_TIME;
        }
        return at;
    }
    void run_until(Nanos end) {
        // The next due time is read afresh after every step because a timer may arm another one
        // inside the same span. A timer due exactly at `end` still runs.
        for (Nanos due = scheduler.next_due(); due <= end; due = scheduler.next_due()) {
            scheduler.set_now(due);
            scheduler.run_due(due);
        }
        scheduler.set_now(end);
    }
    Scheduler scheduler;
    CardIn cardIn;
    SyncBox box;
};

const std::vector<std::uint8_t> DUMP_REQUEST = {0xF0, 0x00, 0x00, 0x2F, 0x01, 0xF7};

TEST(SyncBox, AnswersADumpRequestAfterItsDelayAtWireSpeed) {
    Rig rig;
    const Nanos requestStart = 5 * NS_PER_MS;
    const Nanos requestEnd = rig.send(DUMP_REQUEST, requestStart);
    // One nanosecond short of the delay, because run_until includes its end and would let the
    // first reply byte through.
    rig.run_until(requestEnd + SyncBox::REPLY_DELAY - 1);
    EXPECT_TRUE(rig.cardIn.bytes.empty()) << "nothing before the delay";
    rig.run_until(requestEnd + 100 * NS_PER_MS);
    EXPECT_EQ(rig.cardIn.bytes, vantor::syncbox::factory_tempo_map());
    for (std::size_t i = 0; i < rig.cardIn.starts.size(); ++i) {
        EXPECT_EQ(rig.cardIn.starts[i],
                  requestEnd + SyncBox::REPLY_DELAY + static_cast<Nanos>(i) * MIDI_BYTE_TIME);
        EXPECT_EQ(rig.cardIn.deliveredAt[i], rig.cardIn.starts[i]) << "handed over on time";
    }
}

TEST(SyncBox, TwoRequestsGetTwoRepliesOneAfterTheOther) {
    Rig rig;
    const Nanos end = rig.send(DUMP_REQUEST, 0);
    rig.send(DUMP_REQUEST, end);
    rig.run_until(200 * NS_PER_MS);
    const std::size_t n = vantor::syncbox::factory_tempo_map().size();
    ASSERT_EQ(rig.cardIn.bytes.size(), 2 * n);
    // At least one byte time, not exactly one: a pause between the replies is allowed, overlapping
    // bytes are not.
    for (std::size_t i = 1; i < rig.cardIn.starts.size(); ++i)
        EXPECT_GE(rig.cardIn.starts[i] - rig.cardIn.starts[i - 1], MIDI_BYTE_TIME);
}

TEST(SyncBox, KeepsItsMapInItsFileBetweenRuns) {
    std::string pattern = (fs::temp_directory_path() / "syncbox-test-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    // The test never creates "state", so the box has to make the folder itself.
    const fs::path file = folder / "state" / "box.txt";
    const std::vector<std::uint8_t> map = {0xF0, 0x00, 0x00, 0x2F, 0x02, 0x20, 0x00, 0x1E, 0x60,
                                           0x00, 0x00, 0x00, 0x0F, 0x05, 0x7F, 0x7F, 0x0C, 0xF7};
    {
        // The inner scope ends the first box before the second opens the same file. The file is
        // checked while the first still lives, so a save left to its destructor would fail here.
        Rig first(file);
        EXPECT_EQ(first.box.memory().tempoMap, vantor::syncbox::factory_tempo_map());
        first.send(map, 0);
        EXPECT_TRUE(fs::exists(file));
        EXPECT_FALSE(fs::exists(file.string() + ".new"));
    }
    Rig second(file);
    EXPECT_EQ(second.box.memory().tempoMap, map);
    const Nanos end = second.send(DUMP_REQUEST, 0);
    second.run_until(end + 100 * NS_PER_MS);
    EXPECT_EQ(second.cardIn.bytes, map);
    fs::remove_all(folder);
}

}  // namespace
