// UART mode: bytes pass raw both ways (the diagnostics' continuity test through a loop
// cable), every received byte interrupts, and the VANTOR's tick timer started and stopped by
// its own System Exclusive message.
#include <gtest/gtest.h>

#include "card_host.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

const std::vector<std::uint8_t> TIMER_START = {0xF0, 0x7D, 0x00, 0x41, 0x56,
                                               0x01, 0x7F, 0x3F, 0x00, 0xF7};  // 8191 us
const std::vector<std::uint8_t> TIMER_STOP = {0xF0, 0x7D, 0x00, 0x41, 0x56,
                                              0x01, 0x00, 0x00, 0x00, 0xF7};

void enter_uart(CardHost& h) { ASSERT_TRUE(h.command(CMD_UART_MODE)); }

TEST(CardUart, ContinuityThroughALoopCable) {
    CardHost h;
    LoopCable cable(h.card());
    h.card().add_midi_out(&cable);
    enter_uart(h);
    for (int v = 0x01; v <= 0xFF; ++v) {
        h.write_data(static_cast<std::uint8_t>(v));
        // The diagnostics wait a few milliseconds for the byte to come back.
        const Nanos deadline = h.now() + ms(3);
        while (!h.has_byte() && h.now() < deadline) h.run_for(ms(0.05));
        ASSERT_TRUE(h.has_byte()) << "value " << v;
        EXPECT_EQ(h.read(), v);
        EXPECT_FALSE(h.has_byte());
    }
}

TEST(CardUart, EveryReceivedByteReachesTheHostRawWithItsOwnInterrupt) {
    CardHost h;
    enter_uart(h);
    h.pics().master().set_imr(0x00);
    h.pics().slave().set_imr(0x00);
    const std::vector<std::uint8_t> in = {0x90, 0x3C, 0x40, 0xFE, 0xF8, 0xF0, 0x01, 0xF7, 0xFF};
    h.midi_in(h.now(), in);
    std::vector<std::uint8_t> got;
    int interrupts = 0;
    h.onEvent = [&] {
        while (h.pics().pending()) {
            h.pics().acknowledge();
            ++interrupts;
            got.push_back(h.read());  // one byte per interrupt, as the driver's handler does
            h.pics().master().port_write(0, 0x20);
            h.pics().slave().port_write(0, 0x20);
        }
    };
    h.run_for(ms(10));
    EXPECT_EQ(hex(got), hex(in));
    EXPECT_EQ(interrupts, static_cast<int>(in.size()));
    EXPECT_TRUE(h.midi_out().bytes.empty()) << "no thru in UART mode";
}

TEST(CardUart, DataBytesGoOutUnchanged) {
    CardHost h;
    enter_uart(h);
    const std::vector<std::uint8_t> bytes = {0xFF, 0x90, 0x3C, 0x40, 0xF0, 0x7E, 0x00,
                                             0xF7, 0xF0, 0x7D, 0x00, 0x42, 0xF7};
    for (std::uint8_t b : bytes) {
        while (h.status() & STATUS_CANNOT_TAKE) h.run_for(MIDI_BYTE_TIME);
        h.write_data(b);
    }
    h.run_for(ms(20));
    EXPECT_EQ(hex(h.midi_out().values()), hex(bytes));
    EXPECT_EQ(hex(h.read_all()), "");
}

TEST(CardUart, TimerTicksAtThePeriodOfItsStartMessage) {
    struct Case {
        std::uint8_t p1, p2, p3;
        Nanos period;
    };
    for (const Case c :
         {Case{0x7F, 0x3F, 0x00, 8191 * NS_PER_US}, Case{0x68, 0x07, 0x00, 1000 * NS_PER_US},
          Case{0x00, 0x00, 0x01, 16384 * NS_PER_US}}) {
        CardHost h;
        enter_uart(h);
        std::vector<std::uint8_t> start = TIMER_START;
        start[6] = c.p1;
        start[7] = c.p2;
        start[8] = c.p3;
        h.write_data(start);
        const Nanos t0 = h.now();
        std::vector<Nanos> ticks;
        h.onEvent = [&] {
            while (h.has_byte()) {
                EXPECT_EQ(h.read(), UART_TICK);
                ticks.push_back(h.now() - t0);
            }
        };
        h.run_until(t0 + c.period * 100);
        h.onEvent = nullptr;
        ASSERT_EQ(ticks.size(), 100u);
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_EQ(ticks[i], c.period * static_cast<Nanos>(i + 1));
        h.write_data(TIMER_STOP);
        h.run_for(c.period * 10);
        EXPECT_EQ(hex(h.read_all()), "") << "the stop message stops the ticks";
        h.run_for(ms(5));
        EXPECT_TRUE(h.midi_out().bytes.empty())
            << "the timer messages are the card's, not MIDI OUT's";
    }
}

TEST(CardUart, AHostThatStopsReadingLosesTicksNotMemory) {
    CardHost h;
    enter_uart(h);
    h.write_data({0xF0, 0x7D, 0x00, 0x41, 0x56, 0x01, 0x64, 0x00, 0x00, 0xF7});  // every 100 us
    h.run_for(ms(3000));                                                         // 30000 ticks
    const auto got = h.read_all();
    EXPECT_EQ(got.size(), Mpu401::HOST_QUEUE_CAPACITY);
    h.run_for(ms(1));
    EXPECT_EQ(h.read_all().size(), 10u) << "ticks come again once the host reads";
}

TEST(CardUart, ResetStopsTheTimer) {
    CardHost h;
    enter_uart(h);
    h.write_data(TIMER_START);
    h.run_for(ms(20));
    h.write_command(CMD_RESET);  // leaves UART mode, unacknowledged
    h.read_all();
    h.run_for(ms(100));
    EXPECT_EQ(hex(h.read_all()), "");
}

// The timer message is the card's at any spacing of its bytes. Only a lone F0 goes out after
// the hold (a loop cable's test waits for it to come back); an F0 that had to go is closed with
// F7 once the message turns out to be the timer's. A message that breaks off goes out whole.
TEST(CardUart, TimerMessageIsTakenWhateverTheSpacingOfItsBytes) {
    const std::vector<std::uint8_t> timer = {0xF0, 0x7D, 0x00, 0x41, 0x56,
                                             0x01, 0x68, 0x07, 0x00, 0xF7};  // every 1 ms
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<double> gapsMs;  // before each byte after the first
        std::string midiOut;
        bool ticks;
    };
    const Case cases[] = {
        {"back to back", timer, std::vector<double>(9, 0), "", true},
        {"0.5 ms apart", timer, std::vector<double>(9, 0.5), "", true},
        {"F0 alone, then the rest 5 ms apart", timer, {5, 5, 5, 5, 5, 5, 5, 5, 5}, "F0 F7", true},
        {"F0 7D at once, then 20 ms apart", timer, {0, 20, 20, 20, 20, 20, 20, 20, 20}, "", true},
        {"a lone F0, as the loop test sends it", {0xF0, 0xF1}, {5}, "F0 F1", false},
        {"another exclusive, slowly",
         {0xF0, 0x7D, 0x00, 0x41, 0x57, 0x01},
         {0, 9, 9, 9, 9},
         "F0 7D 00 41 57 01",
         false},
    };
    for (const Case& c : cases) {
        CardHost h;
        enter_uart(h);
        h.write_data(c.bytes[0]);
        for (std::size_t i = 1; i < c.bytes.size(); ++i) {
            h.run_for(ms(c.gapsMs[i - 1]));
            h.write_data(c.bytes[i]);
        }
        (void)h.read_all();
        h.run_for(ms(10) + 1);
        EXPECT_EQ(hex(h.midi_out().values()), c.midiOut) << c.what;
        EXPECT_EQ(h.read_all().size(), c.ticks ? 10u : 0u) << c.what;
    }
}

// The loop test's lone F0 comes back within the hold and a byte time.
TEST(CardUart, LoneStartOfExclusiveGoesOutAfterTheHold) {
    CardHost h;
    enter_uart(h);
    const Nanos t0 = h.now();
    h.write_data(0xF0);
    h.run_for(ms(5));
    ASSERT_EQ(hex(h.midi_out().values()), "F0");
    EXPECT_EQ(h.midi_out().bytes[0].at - t0, Mpu401::TIMER_HOLD_LIMIT);
}

}  // namespace
}  // namespace vantor::testing
