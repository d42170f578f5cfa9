// Any bytes at the ports and at MIDI IN, in any order and at any time: the card never breaks
// its register contract, acknowledges every command it hears exactly once (whatever else
// fills the queue towards the host), and a reset (twice, for UART mode) always brings it back.
#include <gtest/gtest.h>

#include <random>

#include "card_host.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

class AckCounter final : public CardObserver {
public:
    void on_command(std::uint8_t, Nanos) override {}
    void on_ack(Nanos) override { ++acks; }
    void on_put(std::uint8_t, Nanos) override {}
    void on_get(std::uint8_t, Nanos) override {}
    int acks = 0;
};

TEST(CardFuzz, AnyInputLeavesACardThatResetsCleanly) {
    std::mt19937 random(20261223);
    for (int round = 0; round < 200; ++round) {
        CardHost h;
        AckCounter counted;
        h.card().set_observer(&counted);
        int heard = 0;      // commands the card acknowledges: every one in intelligent mode
        bool uart = false;  // as the host can tell from what it wrote
        LoopCable cable(h.card());
        if (round % 4 == 0) h.card().add_midi_out(&cable);  // feedback through thru as well
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> action(0, 9);
        for (int step = 0; step < 400; ++step) {
            switch (action(random)) {
            case 0:
            case 1: {
                const auto command = static_cast<std::uint8_t>(byte(random));
                h.write_command(command);
                if (uart) {
                    uart = command != CMD_RESET;  // only a reset is heard, unacknowledged
                } else {
                    ++heard;
                    uart = command == CMD_UART_MODE;
                }
                break;
            }
            case 2:
            case 3:
            case 4: h.write_data(static_cast<std::uint8_t>(byte(random))); break;
            case 5:
            case 6:
                if (h.has_byte()) h.read();
                break;
            case 7: h.midi_in(h.now(), {static_cast<std::uint8_t>(byte(random))}); break;
            default: h.run_for(std::uniform_int_distribution<Nanos>(0, ms(50))(random)); break;
            }
            ASSERT_EQ(h.status() & STATUS_UNUSED_BITS, STATUS_UNUSED_BITS);
        }
        // Leave UART mode if there, then a reset that is acknowledged.
        if (!uart) ++heard;
        h.write_command(CMD_RESET);
        ++heard;
        h.write_command(CMD_RESET);
        h.run_for(ms(200));
        (void)h.read_all();
        EXPECT_EQ(counted.acks, heard) << "round " << round;
        EXPECT_EQ(h.request(CMD_VERSION), 0x15) << "round " << round;
        EXPECT_EQ(h.request(CMD_TEMPO_REQUEST), 100) << "round " << round;
    }
}

}  // namespace
}  // namespace vantor::testing
