// MIDI IN in intelligent mode: which messages reach the host (the bender filter, acceptable
// channels, mode messages, exclusive, common and real time), data in stop mode with and
// without timing bytes, and MIDI thru. Also the framer that cuts the input into messages.
#include <gtest/gtest.h>

#include "card_host.h"
#include "mpu401/midi_in_framer.h"

namespace vantor::testing {
namespace {

using namespace vantor::mpu;

using Commands =
    std::vector<std::vector<std::uint8_t>>;  // commands, each with its data byte if any

// Each entry needs at least its command byte. The data byte goes out after the acknowledge has
// been read and has none of its own. A failed ASSERT leaves only this helper, so the calling test
// still runs on.
void apply_commands(CardHost& h, const Commands& setup) {
    for (const auto& s : setup) {
        ASSERT_TRUE(h.command(s[0]));
        if (s.size() > 1) h.write_data(s[1]);
    }
}

TEST(CardMidiIn, WhatReachesTheHostWhileRecording) {
    struct Case {
        Commands setup;
        std::vector<std::uint8_t> in;
        std::string host;
    };
    // Channel messages come with a timing byte, 00 here, while system messages come with FF and no
    // timing byte. The channel masks hold one bit per channel: 0xFE clears bit 0 of the low half,
    // which drops 0x90 and keeps 0x91, and 0x7F clears bit 7 of the high half, which drops 0x9F
    // and keeps 0x9E.
    const Case cases[] = {
        {{}, {0x90, 0x3C, 0x40}, "00 90 3C 40"},
        {{}, {0xC0, 0x05}, "00 C0 05"},
        {{}, {0xB0, 0x40, 0x7F}, "00 B0 40 7F"},  // sustain: controllers 64-119 always pass
        {{}, {0xE0, 0x00, 0x40}, ""},             // pitch bend: only with the bender on
        {{{CMD_BENDER_ON}}, {0xE0, 0x00, 0x40}, "00 E0 00 40"},
        {{}, {0xB0, 0x07, 0x64}, ""},  // continuous controller
        {{{CMD_BENDER_ON}}, {0xB0, 0x07, 0x64}, "00 B0 07 64"},
        {{}, {0xD0, 0x40}, ""},
        {{{CMD_BENDER_ON}}, {0xD0, 0x40}, "00 D0 40"},
        {{}, {0xA0, 0x3C, 0x40}, ""},
        {{{CMD_BENDER_ON}}, {0xA0, 0x3C, 0x40}, "00 A0 3C 40"},
        {{{CMD_BENDER_ON}}, {0xB0, 0x79, 0x00}, ""},  // mode messages only after 0x35
        {{{CMD_MODE_MESSAGES_TO_HOST}}, {0xB0, 0x79, 0x00}, "00 B0 79 00"},
        {{{CMD_CHANNELS_LOW, 0xFE}}, {0x90, 0x3C, 0x40, 0x91, 0x3C, 0x40}, "00 91 3C 40"},
        {{{CMD_CHANNELS_HIGH, 0x7F}}, {0x9F, 0x3C, 0x40, 0x9E, 0x3C, 0x40}, "00 9E 3C 40"},
        {{}, {0xF0, 0x01, 0x02, 0xF7}, ""},
        {{{CMD_EXCLUSIVE_TO_HOST_ON}}, {0xF0, 0x01, 0x02, 0xF7}, "FF F0 01 02 F7"},
        {{}, {0xF2, 0x10, 0x01}, ""},
        {{{CMD_COMMON_TO_HOST}},
         {0xF2, 0x10, 0x01, 0xF3, 0x05, 0xF6},
         "FF F2 10 01 FF F3 05 FF F6"},
        {{}, {0xFA}, ""},
        {{{CMD_REAL_TIME_TO_HOST}}, {0xFB, 0xFC}, "FF FB FF FC"},
        {{}, {0xF8, 0xFE, 0xFF}, ""},
        {{}, {0x90, 0x3C, 0xF8, 0x40}, "00 90 3C 40"},  // real time inside a message
        {{}, {0x3C, 0x40, 0x90, 0x3C}, ""},             // data without status; a message cut short
    };
    for (const Case& c : cases) {
        CardHost h;
        apply_commands(h, c.setup);
        ASSERT_TRUE(h.command(0x22));
        // The longest input is six bytes of 0.32 ms, so it is complete about 2.4 ms after the
        // start, well before the first clock at 5 ms could change a timing byte.
        h.midi_in(h.now() + ms(0.5), c.in);
        h.run_for(ms(4.9));  // still clock 0
        EXPECT_EQ(hex(h.read_all()), c.host) << "in: " << hex(c.in);
    }
}

TEST(CardMidiIn, DataInStopMode) {
    struct Case {
        Commands setup;
        std::string host;  // notes complete at 130.5 and 180.5 ms, clock to host filtered out
    };
    // A clock lasts 5 ms at the default tempo. The first note is complete at 130.5 ms, after 26
    // clocks (1A); the second at 180.5 ms, after 36, and its timing byte counts from the first
    // note: 36 - 26 = 10 (0A).
    const Case cases[] = {
        {{}, ""},
        {{{CMD_STOP_MODE_DATA_ON}}, "90 3C 40 90 3E 40"},
        {{{CMD_TIMING_IN_STOP_MODE}, {CMD_STOP_MODE_DATA_ON}}, "1A 90 3C 40 0A 90 3E 40"},
        {{{CMD_TIMING_IN_STOP_MODE}, {CMD_STOP_MODE_DATA_ON}, {CMD_BENDER_ON}},
         "1A 90 3C 40 0A 90 3E 40"},
    };
    for (const Case& c : cases) {
        CardHost h;
        apply_commands(h, c.setup);
        // Port accesses take no machine time, so this is also the moment the clock starts with the
        // next command.
        const Nanos t0 = h.now();
        ASSERT_TRUE(h.command(CMD_CLOCK_TO_HOST_ON));  // the clock runs, as in the count-down
        // A message counts from the end of its last byte, so the first byte starts three byte
        // times earlier. The extra half millisecond keeps that end clear of a clock boundary.
        h.midi_in(t0 + ms(130.5) - 3 * MIDI_BYTE_TIME, {0x90, 0x3C, 0x40});
        h.midi_in(t0 + ms(180.5) - 3 * MIDI_BYTE_TIME, {0x90, 0x3E, 0x40});
        h.run_until(t0 + ms(200));
        std::vector<std::uint8_t> got;
        // The filter goes by value alone. It cannot hide part of a message here, as neither the
        // notes nor their timing bytes contain FD.
        for (std::uint8_t b : h.read_all())
            if (b != MSG_CLOCK_TO_HOST) got.push_back(b);
        EXPECT_EQ(hex(got), c.host);
    }
}

TEST(CardMidiIn, StopModeTimingSaturatesAndStandsWithTheClock) {
    CardHost h;
    ASSERT_TRUE(h.command(CMD_TIMING_IN_STOP_MODE));
    ASSERT_TRUE(h.command(CMD_STOP_MODE_DATA_ON));
    // With a running clock, 500 ms would have counted 100 clocks (64) instead of 00.
    h.midi_in(h.now() + ms(500), {0x90, 0x3C, 0x40});
    h.run_for(ms(600));
    EXPECT_EQ(hex(h.read_all()), "00 90 3C 40") << "no clock, no clocks counted";
    // This start code begins neither playback nor recording, so the card stays in stop mode while
    // its clocks are counted.
    ASSERT_TRUE(h.command(0x02));  // the clock runs
    h.midi_in(h.now() + ms(2000), {0x90, 0x3C, 0x40});
    h.run_for(ms(2100));
    // About 400 clocks have passed, but the timing byte stops at EF (239), and no overflow byte is
    // sent in its place.
    EXPECT_EQ(hex(h.read_all()), "EF 90 3C 40");
}

TEST(CardMidiIn, Thru) {
    struct Case {
        Commands setup;
        std::vector<std::uint8_t> in;
        std::string out;
    };
    // Thru sends whole messages: a note that came with running status goes out with its status
    // byte restored. Thru off holds back channel messages but still lets system common through;
    // all thru off holds back both, and a later thru on does not undo it.
    const Case cases[] = {
        {{}, {0x90, 0x3C, 0x40, 0x3E, 0x40}, "90 3C 40 90 3E 40"},
        {{{CMD_THRU_OFF}}, {0x90, 0x3C, 0x40}, ""},
        {{{CMD_THRU_OFF}, {CMD_THRU_ON}}, {0x90, 0x3C, 0x40}, "90 3C 40"},
        {{{CMD_ALL_THRU_OFF}, {CMD_THRU_ON}}, {0x90, 0x3C, 0x40, 0xF2, 0x10, 0x01}, ""},
        {{{CMD_CHANNELS_LOW, 0x00}},
         {0x90, 0x3C, 0x40},
         "90 3C 40"},  // not for the host, still thru
        {{{CMD_THRU_OFF}}, {0xF2, 0x10, 0x01, 0xF3, 0x02}, "F2 10 01 F3 02"},
        {{}, {0xF8, 0xFE, 0xFA}, ""},
        {{}, {0xF0, 0x01, 0xF7}, ""},
        {{{CMD_EXCLUSIVE_THRU}}, {0xF0, 0x01, 0xF7}, "F0 01 F7"},
    };
    for (const Case& c : cases) {
        CardHost h;
        apply_commands(h, c.setup);
        h.midi_in(h.now(), c.in);
        h.run_for(ms(20));
        EXPECT_EQ(hex(h.midi_out().values()), c.out) << "in: " << hex(c.in);
    }
}

TEST(CardMidiIn, ThruEchoesAMessageWhenItIsComplete) {
    CardHost h;
    const Nanos t0 = h.now();
    h.midi_in(t0, {0x90, 0x3C, 0x40});
    h.run_for(ms(5));
    const auto& out = h.midi_out().bytes;
    ASSERT_EQ(out.size(), 3u);
    // The echo starts 0.96 ms after the input did, when the third byte has fully arrived. Passing
    // bytes on one by one would start it after a single byte time.
    EXPECT_EQ(out[0].at - t0, 3 * MIDI_BYTE_TIME);
}

TEST(MidiInFramer, CutsTheStreamIntoMessages) {
    struct Case {
        std::vector<std::uint8_t> in;
        std::vector<std::string> messages;
    };
    // A real-time byte comes out at once, ahead of the message it interrupts, and leaves that
    // message intact. Any other status byte drops what was unfinished. Running status survives a
    // channel message but not a system common one, so the 3E 40 after F6 is lost.
    const Case cases[] = {
        {{0x90, 0x3C, 0x40, 0x3E, 0x40}, {"90 3C 40", "90 3E 40"}},
        {{0xC0, 0x01, 0x02}, {"C0 01", "C0 02"}},
        {{0x90, 0x3C, 0xF8, 0x40}, {"F8", "90 3C 40"}},
        {{0x3C, 0x40}, {}},
        {{0x90, 0x3C, 0x80, 0x3C, 0x00}, {"80 3C 00"}},
        {{0xF0, 0x7E, 0x01, 0xF7}, {"F0 7E 01 F7"}},
        {{0xF0, 0x7E, 0xFE, 0x01, 0xF7}, {"FE", "F0 7E 01 F7"}},
        {{0xF0, 0x7E, 0x90, 0x3C, 0x40}, {"90 3C 40"}},  // an exclusive without its end is dropped
        {{0xF2, 0x10, 0x01, 0x05}, {"F2 10 01"}},        // no running status after system common
        {{0x90, 0x3C, 0x40, 0xF6, 0x3E, 0x40}, {"90 3C 40", "F6"}},
        {{0xF1, 0x35, 0xF3, 0x02}, {"F1 35", "F3 02"}},
    };
    for (const Case& c : cases) {
        // A new framer for each case, since running status or a half-read message would carry over
        // into the next.
        InFramer f;
        std::vector<std::string> got;
        for (std::uint8_t b : c.in) {
            // One byte completes at most one message; until then the kind is none.
            const InMessage m = frame_in_byte(f, b);
            // An exclusive has its own vector; for other kinds only the first length entries of
            // bytes belong to the message.
            if (m.kind == InMessage::Kind::exclusive)
                got.push_back(hex(m.exclusive));
            else if (m.kind != InMessage::Kind::none)
                got.push_back(
                    hex(std::vector<std::uint8_t>(m.bytes.begin(), m.bytes.begin() + m.length)));
        }
        EXPECT_EQ(got, c.messages) << "in: " << hex(c.in);
    }
}

TEST(MidiInFramer, OverlongExclusiveIsDroppedWhole) {
    // One framer serves the whole test, so each exclusive also shows that the one before it left
    // nothing behind.
    InFramer f;
    // The longest that passes: F0 and F7 with 4094 data bytes between them; one more is too long.
    for (const std::size_t data : {InFramer::EXCLUSIVE_LIMIT - 2, InFramer::EXCLUSIVE_LIMIT - 1}) {
        frame_in_byte(f, 0xF0);
        for (std::size_t i = 0; i < data; ++i) frame_in_byte(f, 0x22);
        const InMessage m = frame_in_byte(f, 0xF7);
        if (data == InFramer::EXCLUSIVE_LIMIT - 2) {
            ASSERT_EQ(m.kind, InMessage::Kind::exclusive);
            // The limit counts F0 and F7 too: 4094 data bytes make 4096, and the second round's
            // 4095 would make 4097.
            EXPECT_EQ(m.exclusive.size(), InFramer::EXCLUSIVE_LIMIT);
        } else {
            EXPECT_EQ(m.kind, InMessage::Kind::none);
        }
    }
    frame_in_byte(f, 0xF0);
    // Running well past the limit must not start a new message: the F7 that follows still yields
    // none.
    for (std::size_t i = 0; i < InFramer::EXCLUSIVE_LIMIT + 10; ++i) frame_in_byte(f, 0x11);
    EXPECT_EQ(frame_in_byte(f, 0xF7).kind, InMessage::Kind::none);
    // The next F0 ends the dropping. F0 F7 without data between them is already a complete
    // exclusive.
    frame_in_byte(f, 0xF0);
    EXPECT_EQ(frame_in_byte(f, 0xF7).kind, InMessage::Kind::exclusive)
        << "the next one is whole again";
}

}  // namespace
}  // namespace vantor::testing
