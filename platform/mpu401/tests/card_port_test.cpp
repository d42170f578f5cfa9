// The byte-level exchange at the ports: status bits, acknowledge order, answers to requests,
// the interrupt line, reset in both modes, and cards of other makers.
#include <gtest/gtest.h>

#include "card_host.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

TEST(CardPorts, StatusAndInterruptFollowTheAcknowledge) {
    CardHost h;
    EXPECT_EQ(h.status(), 0xBF);  // idle: nothing to read, ready to take a byte
    EXPECT_FALSE(h.irq_requested());
    h.write_command(CMD_RESET);
    EXPECT_EQ(h.status(), 0x3F);
    EXPECT_TRUE(h.irq_requested());
    EXPECT_EQ(h.read(), MSG_ACK);
    EXPECT_EQ(h.status(), 0xBF);
    EXPECT_FALSE(h.irq_requested());
}

TEST(CardPorts, EveryQueuedByteIsItsOwnInterruptEdge) {
    CardHost h;
    h.pics().master().set_imr(0x00);
    h.pics().slave().set_imr(0x00);
    h.write_command(CMD_VERSION);  // FE then 15: two bytes queued at once
    ASSERT_TRUE(h.irq_requested());
    ASSERT_EQ(h.pics().acknowledge(), 0x71);  // IRQ 2 on an AT is IRQ 9, vector 0x71
    EXPECT_FALSE(h.irq_requested());          // taken into service
    EXPECT_EQ(h.read(), MSG_ACK);
    EXPECT_TRUE(h.irq_requested()) << "the next byte must raise a new edge";
    EXPECT_EQ(h.read(), 0x15);
    EXPECT_FALSE(h.irq_requested());
}

TEST(CardPorts, InterruptStaysRequestedWhileMaskedUntilRead) {
    CardHost h;
    h.pics().master().set_imr(0xFF);
    h.pics().slave().set_imr(0xFF);
    h.write_command(CMD_RESET);
    EXPECT_TRUE(h.irq_requested());  // the suite finds the card's line in the IRR this way
    EXPECT_FALSE(h.pics().pending());
    h.read();
    EXPECT_FALSE(h.irq_requested());
}

TEST(CardPorts, QueuedBytesComeBeforeTheAcknowledge) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
    h.run_for(ms(601));  // two clock-to-host bytes wait
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_OFF, &before));
    EXPECT_EQ(hex(before), "FD FD");
}

TEST(CardPorts, RequestsAnswerAfterTheAcknowledge) {
    CardConfig config = vantor_card();
    config.version = 0x20;
    config.revision = 0x01;
    CardHost h(config);
    struct Case {
        std::uint8_t command;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {CMD_VERSION, {0xFE, 0x20}},
        {CMD_REVISION, {0xFE, 0x01}},
        {CMD_TEMPO_REQUEST, {0xFE, 100}},
        {CMD_RECORD_COUNTER, {0xFE, 0}},
        {0xA0, {0xFE, 0}},
        {0xA7, {0xFE, 0}},
        {0xA8, {0xFE, 0}},
        {0xAE, {0xFE, 0}},
    };
    for (const Case& c : cases) {
        h.write_command(c.command);
        EXPECT_EQ(hex(h.read_all()), hex(c.bytes)) << "command " << int(c.command);
    }
}

TEST(CardPorts, NoanswerCardAcknowledgesRequestsWithoutAnswer) {
    CardConfig config = vantor_card();
    config.answer = CardConfig::Answer::noanswer;
    CardHost h(config);
    h.write_command(CMD_VERSION);
    EXPECT_EQ(hex(h.read_all()), "FE");
    h.write_command(CMD_RESET);
    EXPECT_EQ(hex(h.read_all()), "FE");
}

TEST(CardPorts, MuteCardReadsLikeACardButNeverAnswers) {
    CardConfig config = vantor_card();
    config.answer = CardConfig::Answer::mute;
    CardHost h(config);
    EXPECT_EQ(h.status(), 0xBF);
    h.write_command(CMD_RESET);
    h.run_for(ms(100));
    EXPECT_EQ(h.status(), 0xBF);
    EXPECT_FALSE(h.irq_requested());
}

TEST(CardPorts, EveryCommandInIntelligentModeIsAcknowledged) {
    CardHost h;
    for (int c = 0x30; c <= 0xFF; ++c) {
        if (c == CMD_UART_MODE) continue;
        h.write_command(static_cast<std::uint8_t>(c));
        const auto got = h.read_all();
        ASSERT_FALSE(got.empty()) << "command " << c;
        // Start/stop bits and clears may send other bytes after it, but the ACK comes first.
        EXPECT_EQ(got[0], MSG_ACK) << "command " << c;
        if (c >= CMD_DATA_FIRST && c <= CMD_DATA_LAST)
            h.write_data(c == CMD_ACTIVE_TRACKS ? 0 : 100);
    }
}

TEST(CardPorts, UartModeResetIsNotAcknowledgedTheFirstTime) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_UART_MODE));
    h.write_command(CMD_VERSION);  // ignored in UART mode
    h.run_for(ms(30));
    EXPECT_EQ(hex(h.read_all()), "");
    h.write_command(CMD_RESET);
    h.run_for(ms(30));
    EXPECT_EQ(hex(h.read_all()), "") << "the reset that leaves UART mode sends no acknowledge";
    h.write_command(CMD_RESET);
    EXPECT_EQ(hex(h.read_all()), "FE");
    EXPECT_EQ(h.request(CMD_VERSION), 0x15);
}

TEST(CardPorts, ResetKeepsBytesQueuedForTheHostAndRestoresDefaults) {
    CardHost h;
    ASSERT_TRUE(h.command_with_data(CMD_TEMPO, 150));
    ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));
    h.run_for(ms(300));  // at tempo 150 a clock-to-host byte every 200 ms
    h.write_command(CMD_RESET);
    EXPECT_EQ(hex(h.read_all()), "FD FE");
    EXPECT_EQ(h.request(CMD_TEMPO_REQUEST), 100);
    h.run_for(ms(1000));
    EXPECT_EQ(hex(h.read_all()), "") << "clock to host is off again after reset";
}

TEST(CardPorts, DataByteAfterAcknowledgeAndTempoClamp) {
    CardHost h;
    struct Case {
        std::uint8_t data;
        int tempo;
    };
    for (const Case c : {Case{60, 60}, Case{2, 8}, Case{255, 250}, Case{8, 8}, Case{250, 250}}) {
        ASSERT_TRUE(h.command_with_data(CMD_TEMPO, c.data));
        EXPECT_EQ(h.request(CMD_TEMPO_REQUEST), c.tempo) << "data " << int(c.data);
    }
    // A data byte nobody asked for changes nothing.
    h.write_data(0x55);
    EXPECT_EQ(h.request(CMD_TEMPO_REQUEST), 250);
    // Neither does one written after another command took the place of the data byte.
    ASSERT_TRUE(h.command(CMD_TEMPO));
    ASSERT_TRUE(h.command(CMD_THRU_ON));
    h.write_data(0x40);
    EXPECT_EQ(h.request(CMD_TEMPO_REQUEST), 250);
}

TEST(CardPorts, SeveralCardsAnswerAtTheirOwnPorts) {
    CardConfig older = vantor_card(0x300, 3);  // an older maker's card: revision below 0x10
    older.revision = 0x01;
    CardHost h(older);
    h.add_card(vantor_card(0x330, 0));  // the VANTOR, line not connected
    EXPECT_EQ(h.status(0x310), 0xFF);   // nothing there
    EXPECT_EQ(h.request(CMD_REVISION, 0x300), 0x01);
    EXPECT_EQ(h.request(CMD_REVISION, 0x330), 0x10);
    h.write_command(CMD_RESET, 0x330);
    EXPECT_EQ(h.status(0x330), 0x3F);
    EXPECT_FALSE(h.irq_requested(2));
    EXPECT_FALSE(h.irq_requested(3));
    h.read(0x330);
    h.write_command(CMD_RESET, 0x300);
    EXPECT_TRUE(h.irq_requested(3));
}

TEST(CardPorts, CannotTakeWhileMidiOutBufferIsFull) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_UART_MODE));
    int written = 0;
    while (!(h.status() & STATUS_CANNOT_TAKE) && written < 100) {
        h.write_data(0x90);
        ++written;
    }
    EXPECT_EQ(written, static_cast<int>(Mpu401::MIDI_OUT_FULL));
    h.run_for(MIDI_BYTE_TIME);  // one byte has left for the line
    EXPECT_FALSE(h.status() & STATUS_CANNOT_TAKE);
    h.run_for(ms(20));
    const auto& out = h.midi_out().bytes;
    ASSERT_EQ(out.size(), static_cast<std::size_t>(written));
    for (std::size_t i = 1; i < out.size(); ++i)
        EXPECT_EQ(out[i].at - out[i - 1].at, MIDI_BYTE_TIME);
}

}  // namespace
}  // namespace vantor::testing
