// The library against the emulated card itself: what the scripted card of mpudrv_test shows
// in isolation must hold with the real firmware's timing, its UART mode and its MIDI jacks.
#include <gtest/gtest.h>

#include <vector>

#include "api/pc.h"
#include "machine/machine.h"
#include "mpu401/mpu401.h"
#include "mpudrv/mpudrv.h"

namespace {

using vantor::CardConfig;
using vantor::Nanos;
using vantor::PicLayout;

struct MidiOutRecorder final : vantor::MidiByteSink {
    void midi_byte(std::uint8_t byte, Nanos start) override {
        bytes.push_back(byte);
        starts.push_back(start);
    }
    std::vector<std::uint8_t> bytes;
    std::vector<Nanos> starts;
};

void echo_callback(std::uint16_t byte) { (void)mpu_put(static_cast<std::uint8_t>(byte)); }

class CardRig {
public:
    CardRig(PicLayout pic, const CardConfig& card)
        : machine(config_for(pic), vantor::ClockKind::virtual_),
          mpu(machine.scheduler(), machine.bus_irq_line(card.irq), card) {
        mpu.install(machine.bus());
        mpu.add_midi_out(&midiOut);
    }
    ~CardRig() {
        mpu_exit();
        mpu_set_callback(mpu_null_callback);
        while (mpu_get() >= 0) {}
    }
    // Lets machine time pass as a program's idle loop would.
    void run_for(Nanos duration) {
        const Nanos end = machine.now() + duration;
        while (machine.now() < end) machine.idle_until(end);
    }
    std::vector<std::uint8_t> ring() {
        std::vector<std::uint8_t> bytes;
        for (int b = mpu_get(); b >= 0; b = mpu_get())
            bytes.push_back(static_cast<std::uint8_t>(b));
        return bytes;
    }

    vantor::Machine machine;
    vantor::Mpu401 mpu;
    MidiOutRecorder midiOut;

private:
    static vantor::MachineConfig config_for(PicLayout pic) {
        vantor::MachineConfig config;
        config.pic = pic;
        config.cards.clear();
        return config;
    }
};

CardConfig card_on(int irq, std::uint8_t version = 0x15, std::uint8_t revision = 0x10) {
    CardConfig card;
    card.irq = irq;
    card.version = version;
    card.revision = revision;
    return card;
}

struct Case {
    const char* name;
    PicLayout pic;
    int irq;
};

class WithCard : public ::testing::TestWithParam<Case> {};

// The monitor's whole use of the library: find the card, ask its version, UART mode, every
// byte into the ring and echoed from the handler, and out again.
TEST_P(WithCard, UartRoundTrip) {
    const Case& c = GetParam();
    CardRig rig(c.pic, card_on(c.irq, 0x30, 0x07));
    ASSERT_EQ(mpu_init(0x330), c.irq);
    EXPECT_EQ(mpu_cmd(0xAD), 0x07);
    EXPECT_EQ(mpu_cmd(0xAC), 0x30);
    mpu_set_callback(echo_callback);
    ASSERT_EQ(mpu_cmd(0x3F), 0);

    const std::vector<std::uint8_t> in{0x90, 0x3C, 0x40, 0xF8, 0xB0, 0x07,
                                       0x64, 0xFE, 0x80, 0x3C, 0x00};
    const Nanos start = rig.machine.now() + vantor::NS_PER_MS;
    for (std::size_t i = 0; i < in.size(); ++i)
        rig.mpu.midi_byte(in[i], start + static_cast<Nanos>(i) * vantor::MIDI_BYTE_TIME);
    rig.run_for(20 * vantor::NS_PER_MS);

    EXPECT_EQ(rig.ring(), in);
    EXPECT_EQ(rig.midiOut.bytes, in);
    // Each byte goes back out as soon as it is in: one byte time after it started.
    ASSERT_FALSE(rig.midiOut.starts.empty());
    EXPECT_LT(rig.midiOut.starts.front() - start, 2 * vantor::MIDI_BYTE_TIME);
    EXPECT_EQ(rig.machine.pics().master().isr(), 0);

    mpu_exit();
    // The card is out of UART mode: a command is acknowledged again, and MIDI IN no longer
    // reaches the host.
    EXPECT_EQ(mpu_cmd(0xAC), 0x30);
    rig.mpu.midi_byte(0x90, rig.machine.now());
    rig.run_for(5 * vantor::NS_PER_MS);
    EXPECT_EQ(mpu_get(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WithCard,
    ::testing::Values(Case{"at_2", PicLayout::dual, 2}, Case{"at_3", PicLayout::dual, 3},
                      Case{"at_5", PicLayout::dual, 5}, Case{"at_7", PicLayout::dual, 7},
                      Case{"xt_2", PicLayout::single, 2}, Case{"xt_4", PicLayout::single, 4},
                      Case{"xt_6", PicLayout::single, 6}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WithCardKinds, MuteNoAnswerAndNoLine) {
    {
        CardConfig mute = card_on(5);
        mute.answer = CardConfig::Answer::mute;
        CardRig rig(PicLayout::dual, mute);
        EXPECT_EQ(mpu_init(0x330), -1);
    }
    {
        CardConfig quiet = card_on(5);
        quiet.answer = CardConfig::Answer::noanswer;
        CardRig rig(PicLayout::dual, quiet);
        EXPECT_EQ(mpu_init(0x330), 5);
        EXPECT_EQ(mpu_cmd(0xAC), -1);
        EXPECT_EQ(mpu_cmd(0x3F), 0);
    }
    {
        CardRig rig(PicLayout::dual, card_on(0));
        EXPECT_EQ(mpu_init(0x330), 0);
        EXPECT_EQ(mpu_cmd(0xAC), 0x15);
    }
}

// A burst longer than the ring while the main line does not read: what fits is kept in order,
// the rest still reaches the callback (and so MIDI OUT).
TEST(WithCardKinds, BurstBeyondTheRing) {
    CardRig rig(PicLayout::dual, card_on(2));
    ASSERT_EQ(mpu_init(0x330), 2);
    mpu_set_callback(echo_callback);
    ASSERT_EQ(mpu_cmd(0x3F), 0);
    std::vector<std::uint8_t> in;
    for (unsigned i = 0; i < MPU_RING_BYTES + 40; ++i)
        in.push_back(static_cast<std::uint8_t>(i % 0x7F));
    const Nanos start = rig.machine.now();
    for (std::size_t i = 0; i < in.size(); ++i)
        rig.mpu.midi_byte(in[i], start + static_cast<Nanos>(i) * vantor::MIDI_BYTE_TIME);
    rig.run_for(static_cast<Nanos>(in.size() + 10) * vantor::MIDI_BYTE_TIME);
    EXPECT_EQ(rig.ring(), std::vector<std::uint8_t>(in.begin(), in.begin() + MPU_RING_BYTES - 1));
    EXPECT_EQ(rig.midiOut.bytes, in);
}

}  // namespace
