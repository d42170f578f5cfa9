// The driver against a scripted card on the ports of a machine of its own: what it writes,
// what it does with what the card sends during a command's acknowledge wait, and the line.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "colours.h"
#include "count_down.h"
#include "kits/text_screen.h"
#include "machine/machine.h"
#include "mpu_driver.h"
#include "song.h"

namespace {

using namespace vantor;
using Bytes = std::vector<int>;

// Answers each command with the bytes queued for it (the acknowledge last).
struct ScriptedCard final : PortDevice {
    // Borrowed from the fixture and needed in port_write to read the interrupt mask, so it must be
    // set before the first command goes out.
    Machine* machine = nullptr;
    std::deque<std::uint8_t> toHost;
    std::deque<std::vector<std::uint8_t>> replies;  // per command, before its acknowledge
    Bytes written;                                  // commands as 0x100 + byte, data as is
    std::vector<bool> maskedAtCommand;

    // Offset 1 is the status port: 0x80 says nothing is waiting, 0x00 says a byte is. Offset 0
    // takes the oldest byte from the queue, or gives 0xFF when it is empty.
    std::uint8_t port_read(std::uint16_t offset) override {
        if (offset == 1) return toHost.empty() ? 0x80 : 0x00;
        if (toHost.empty()) return 0xFF;
        const std::uint8_t b = toHost.front();
        toHost.pop_front();
        return b;
    }
    // Data bytes at offset 0 are only recorded. A command is recorded with 0x100 added, so data
    // 0xFF and command 0xFF stay distinct, then the next entry of replies is queued ahead of the
    // 0xFE acknowledge. With no entry left, the command gets the acknowledge alone.
    void port_write(std::uint16_t offset, std::uint8_t value) override {
        if (offset == 0) {
            written.push_back(value);
            return;
        }
        written.push_back(0x100 + value);
        // Bit 2 of the master mask is the card's line. It is sampled as the command arrives,
        // because the driver has opened the line again by the time the test can look.
        maskedAtCommand.push_back((machine->pics().master().imr() & 0x04) != 0);
        if (!replies.empty()) {
            for (auto b : replies.front()) toHost.push_back(b);
            replies.pop_front();
        }
        toHost.push_back(0xFE);
    }
};

// Gives each test a new machine with the scripted card on its two ports. The song and the engine
// are globals that outlive a test, so SetUp puts the song and the record mode back.
struct DriverFixture : ::testing::Test {
    std::unique_ptr<Machine> machine;
    ScriptedCard card;
    PortClaim claim;
    void SetUp() override {
        machine = std::make_unique<Machine>(MachineConfig{}, ClockKind::virtual_);
        card.machine = machine.get();
        claim = machine->bus().claim(MPU_BASE_ADDRESS, 2, card);
        set_card_access();
        song = Song{};
        new_song();
        engine.recordMode = 0;
    }
    void TearDown() override {
        // The claim is on this machine's bus, so it is released while the machine still exists.
        claim.release();
        machine.reset();
    }
};

// Ten bytes come in and eleven are stored: 0x3E after the timing byte 0x05 has no status of its
// own, so the running 0x90 is written out in front of it. The position counts from 1, hence 1 + 11
// = 12.
TEST_F(DriverFixture, RecordDataBeforeAnAcknowledgeIsStoredAsTheHandlerWould) {
    song.streamPos[0] = 1;
    card.replies.push_back({0x10, 0x90, 0x3C, 0x40, 0x05, 0x3E, 0x30, 0xF8, 0x20, 0xF9});
    send_command(CMD_STOP_RECORD_PLAY);
    const Bytes stored(song.trackStream[0], song.trackStream[0] + 11);
    EXPECT_EQ(stored, (Bytes{0x10, 0x90, 0x3C, 0x40, 0x05, 0x90, 0x3E, 0x30, 0xF8, 0x20, 0xF9}));
    EXPECT_EQ(song.streamPos[0], 12);
    EXPECT_EQ(song.measureNow[0], 2);
    EXPECT_EQ(engine.measureEndSeen, 1);
    EXPECT_TRUE(card.toHost.empty());
    // the line was masked while the command went out, and is open again afterwards
    ASSERT_EQ(card.maskedAtCommand.size(), 1u);
    EXPECT_TRUE(card.maskedAtCommand[0]);
    EXPECT_EQ(machine->pics().master().imr() & 0x04, 0);
}

// Each 0xF0 asks for one item of track 1. The first is answered with the note, its channel nibble
// replaced by the track's channel (0x93 becomes 0x99), the second with the end mark 0x00 0xFC.
TEST_F(DriverFixture, TrackRequestBeforeAnAcknowledgeIsAnswered) {
    const std::uint8_t track[] = {0x00, 0x93, 0x3C, 0x40, 0x00, 0xFC};
    std::copy(std::begin(track), std::end(track), song.trackStream[1]);
    song.channelizeOn[1] = 1;
    song.channel[1] = 9;
    card.replies.push_back({0xF0, 0xF0});
    send_command(CMD_ACTIVE_TRACKS);
    EXPECT_EQ(card.written, (Bytes{0x1EC, 0x00, 0x99, 0x3C, 0x40, 0x00, 0xFC}));
}

TEST_F(DriverFixture, CardSettingsInTheirOrderSendOnlyWhatDiffersFromReset) {
    struct Case {
        const char* what;
        int tempo, beats, unit, thru, benders, sync, realTime;
        Bytes sent;
    };
    // The byte after 0xE4 is 96 / unit: 24, 12 and 48 here. Thru off sends 0x88, benders on 0x87,
    // sync 0x82 and real time off 0x32; the opposite settings send nothing.
    const Case cases[] = {
        {"a new song",
         100,
         4,
         4,
         1,
         1,
         0,
         0,
         {0x1FF, 0x1E0, 100, 0x1E4, 24, 0x1E6, 4, 0x187, 0x132, 0x130}},
        {"every setting away from its default",
         240,
         3,
         8,
         0,
         0,
         1,
         1,
         {0x1FF, 0x1E0, 240, 0x1E4, 12, 0x1E6, 3, 0x188, 0x182, 0x130}},
        {"half notes, thru off, real time on",
         8,
         16,
         2,
         0,
         1,
         0,
         1,
         {0x1FF, 0x1E0, 8, 0x1E4, 48, 0x1E6, 16, 0x188, 0x187, 0x130}},
    };
    for (const auto& c : cases) {
        card.written.clear();
        song.tempo = static_cast<std::uint8_t>(c.tempo);
        song.beatsPerMeasure = static_cast<std::uint8_t>(c.beats);
        song.beatUnit = static_cast<std::uint8_t>(c.unit);
        song.thruOn = static_cast<std::uint8_t>(c.thru);
        song.bendersOn = static_cast<std::uint8_t>(c.benders);
        song.midiSync = static_cast<std::uint8_t>(c.sync);
        song.realTimeOn = static_cast<std::uint8_t>(c.realTime);
        apply_card_settings();
        EXPECT_EQ(card.written, c.sent) << c.what;
    }
}

// Runs with the line masked and open beforehand: installing opens it in both cases, and removing
// puts back the vector and the mask state found.
TEST_F(DriverFixture, HandlerInstalledOnVector0AAndRemovedWithTheMaskAsFound) {
    for (const bool maskedBefore : {false, true}) {
        const isr_t before = dos_get_vector(0x0A);
        const std::uint8_t imr = machine->pics().master().imr();
        machine->pics().master().set_imr(maskedBefore ? (imr | 0x04) : (imr & ~0x04));
        install_handler();
        EXPECT_EQ(dos_get_vector(0x0A), &card_interrupt);
        EXPECT_EQ(machine->pics().master().imr() & 0x04, 0);
        remove_handler();
        EXPECT_EQ(dos_get_vector(0x0A), before);
        EXPECT_EQ((machine->pics().master().imr() & 0x04) != 0, maskedBefore);
    }
}

// A single call must drain all three bytes: two 0xFD take the count from 3 to 1, and 0xFC marks
// the playback as ended.
TEST_F(DriverFixture, InterruptDeliversWhatTheCardSends) {
    install_handler();
    engine.clockCountdown = 3;
    // the card raises nothing here: the handler is called as the interrupt would call it
    card.toHost = {0xFD, 0xFD, 0xFC};
    // A hardware interrupt enters its handler with interrupts disabled, so the direct call is made
    // the same way.
    cpu_cli();
    card_interrupt();
    cpu_sti();
    EXPECT_EQ(engine.clockCountdown, 1);
    EXPECT_EQ(engine.playEnded, 1);
    remove_handler();
}

// Bytes that fit no rule are told on the status line, one notice replacing the other, and the
// rest of the screen stays as it was.
TEST_F(DriverFixture, NoticesGoOnTheStatusLine) {
    choose_colours(false);
    scr_fill(1, 1, 80, 25, colours.normalFg, colours.normalBg);
    scr_write(8, 13, "Piano", colours.normalFg, colours.normalBg);
    // A notice written at the cursor instead of on its own row would overwrite this name and fail
    // the check on row 13.
    scr_goto(8, 13);  // the table cursor on the track's name
    auto rowText = [](int row) {
        std::string text;
        for (int column = 1; column <= 80; ++column)
            text += static_cast<char>(scr_cell(column, row) & 0xFF);
        return text;
    };
    const std::string before = rowText(13);
    card.toHost = {0xFA, 0xFB};
    cpu_cli();
    card_interrupt();
    cpu_sti();
    // Only the notice for 0xFB (251) is left of the two. Its 34 characters are followed by blanks
    // up to column 75.
    EXPECT_EQ(rowText(23).substr(6, 69),
              "Unknown Data Process_MPU_Data: 251" + std::string(69 - 34, ' '));
    EXPECT_EQ(rowText(13), before);
    for (int row = 1; row <= 25; ++row)
        if (row != 23 && row != 13) EXPECT_EQ(rowText(row), std::string(80, ' ')) << row;
}

TEST(CountDown, MessagesPerSignature) {
    struct Case {
        int beats, unit, messages;
    };
    // Each count is beats * 8 / unit plus a lead of 4 for half notes and 2 otherwise: 4/4 gives 8
    // + 2 = 10, 16/2 gives 64 + 4 = 68, 3/8 gives 3 + 2 = 5.
    for (const Case c : {Case{4, 4, 10}, Case{3, 8, 5}, Case{16, 2, 68}, Case{1, 2, 8},
                         Case{1, 4, 4}, Case{16, 8, 18}, Case{3, 4, 8}}) {
        EXPECT_EQ(count_down_messages(c.beats, c.unit), c.messages) << c.beats << "/" << c.unit;
    }
}

}  // namespace
