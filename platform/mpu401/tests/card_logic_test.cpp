// The firmware's state machine on its own, without ports or time: the start/stop command's
// three fields from a fresh card, and what a take or playback in progress makes of each.
#include <gtest/gtest.h>

#include "card_host.h"
#include "mpu401/card_logic.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

std::string midi_of(const Output& out) { return hex(out.midi); }

// Keeps only the byte values, so an acknowledge reads as FE like any other byte; its ack flag has
// to be checked on the Output itself.
std::string host_of(const Output& out) {
    std::vector<std::uint8_t> bytes;
    for (const HostByte& b : out.host) bytes.push_back(b.value);
    return hex(bytes);
}

// Bits 0-1 of the code choose the MIDI message, bits 2-3 playback and bits 4-5 recording. 0x2A has
// 2 in each field: FA goes out, playback starts and recording is on. Without a start or continue
// in the low field, recording only stands by, as with 0x20 and 0x28. In the codes tried here, a 3
// in the playback field makes the whole code do nothing: 0x1E sends no FA although its low field
// is 2.
TEST(CardLogic, StartStopFieldsFromAFreshCard) {
    struct Case {
        std::uint8_t command;
        std::string midi;  // MIDI OUT, MIDI clock of clock 0 included
        bool playing;
        Recording recording;
        // Not implied by the two fields above: 0x02 starts the clock with neither playback nor
        // recording.
        bool clock;
    };
    const Case cases[] = {
        {0x01, "FC", false, Recording::off, false},   {0x02, "FA", false, Recording::off, true},
        {0x03, "FB", false, Recording::off, true},    {0x04, "", false, Recording::off, false},
        {0x08, "F8", true, Recording::off, true},     {0x0A, "FA F8", true, Recording::off, true},
        {0x0B, "FB", true, Recording::off, true},  // a continue gives no clock for the position
        {0x0C, "", false, Recording::off, false},  // unused codes do nothing
        {0x1E, "", false, Recording::off, false},     {0x10, "", false, Recording::off, false},
        {0x20, "", false, Recording::standby, false}, {0x22, "FA F8", false, Recording::on, true},
        {0x23, "FB", false, Recording::on, true},     {0x28, "F8", true, Recording::standby, true},
        {0x2A, "FA F8", true, Recording::on, true},   {0x2F, "", false, Recording::off, false},
    };
    for (const Case& c : cases) {
        CardState s;
        Output out;
        card_command(s, Identity{}, c.command, out);
        // The acknowledge is the only byte for the host in each case, also for the codes that do
        // nothing.
        EXPECT_EQ(host_of(out), "FE") << "command " << int(c.command);
        EXPECT_EQ(midi_of(out), c.midi) << "command " << int(c.command);
        EXPECT_EQ(s.playing, c.playing) << "command " << int(c.command);
        EXPECT_EQ(s.recording, c.recording) << "command " << int(c.command);
        EXPECT_EQ(s.clockRunning, c.clock) << "command " << int(c.command);
    }
}

TEST(CardLogic, StopsDuringPlayAndRecord) {
    struct Case {
        std::uint8_t command;
        std::string host;  // after the ACK
        bool playing;
        Recording recording;
    };
    const Case cases[] = {
        {0x04, "", false, Recording::on},
        {0x10, "05 FC", true, Recording::off},
        {0x11, "05 FC", true, Recording::off},
        {0x14, "05 FC", false, Recording::off},
        {0x15, "05 FC", false, Recording::off},
        {0x01, "", true, Recording::on},  // MIDI Stop alone stops neither
    };
    for (const Case& c : cases) {
        CardState s;
        // Takes the output of the preparation, so that the Output made after it holds only what
        // the stop itself produces.
        Output setup;
        card_command(s, Identity{}, CMD_NO_REAL_TIME, setup);
        card_command(s, Identity{}, CMD_NO_ALL_NOTES_OFF, setup);
        card_command(s, Identity{}, 0x2A, setup);
        // Five clocks into the take, so the closing timing byte is 05 and cannot be mistaken for a
        // count that never ran.
        for (int i = 0; i < 5; ++i) card_clock_tick(s, setup);
        Output out;
        card_command(s, Identity{}, c.command, out);
        ASSERT_FALSE(out.host.empty());
        EXPECT_TRUE(out.host[0].ack);
        // The acknowledge comes ahead of the closing bytes; without it the rest can be compared
        // with the case's host string.
        out.host.erase(out.host.begin());
        EXPECT_EQ(host_of(out), c.host) << "command " << int(c.command);
        EXPECT_EQ(s.playing, c.playing) << "command " << int(c.command);
        EXPECT_EQ(s.recording, c.recording) << "command " << int(c.command);
    }
}

TEST(CardLogic, ResetIsAFreshStateInEitherMode) {
    CardState s;
    Output out;
    card_command(s, Identity{}, CMD_BENDER_ON, out);
    card_command(s, Identity{}, CMD_CLOCK_TO_HOST_ON, out);
    card_command(s, Identity{}, CMD_UART_MODE, out);
    EXPECT_TRUE(s.uart);
    // Going to UART mode is enough to stop the clock that clock to host had started; the reset
    // comes later.
    EXPECT_FALSE(s.clockRunning);
    Output uartOut;
    card_command(s, Identity{}, CMD_RESET, uartOut);
    // A reset heard in UART mode gets no acknowledge. It needs an Output of its own, because the
    // first one already holds bytes from the earlier commands.
    EXPECT_TRUE(uartOut.host.empty());
    EXPECT_FALSE(s.uart);
    EXPECT_FALSE(s.settings.bender);
    EXPECT_FALSE(s.settings.clockToHost);
    EXPECT_TRUE(s.settings.thru);
}

}  // namespace
}  // namespace vantor::testing
