// midimon with its jacks on the kernel's sequencer, the ALSA tools as its peers, named the way
// their users name a hardware card: aplaymidi plays a file into "VANTOR" (port 0, MIDI IN),
// the monitor decodes every message, and aseqdump, reading "VANTOR" (port 0, MIDI OUT), sees
// each come back whole and in order.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "alsa_tools.h"
#include "program_env.h"
#include "pty_program.h"
#include "smf.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

// aseqdump's event lines without their source column, each run of blanks as one.
std::vector<std::string> dumped_events(const std::string& text) {
    std::vector<std::string> events;
    const std::regex line(R"(^ *[0-9]+:[0-9]+ +(.*[^ ]) *$)");
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        events.push_back(std::regex_replace(m[1].str(), std::regex(" +"), " "));
    }
    return events;
}

}  // namespace

TEST(MidimonOverAlsa, WhatAplaymidiPlaysIsDecodedAndComesBackWholeToAseqdump) {
    TempFolder folder("midimon-alsa");
    PtyProgram midimon(program_path("midimon"), {}, alsa_program_env(), folder.path());
    ASSERT_TRUE(midimon.started());
    ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 20s)) << midimon.output();
    EXPECT_NE(midimon.output().find("MIDI OUT and IN \"VANTOR MIDI\" ("), std::string::npos)
        << midimon.output();
    ToolRun dump({"stdbuf", "-oL", "aseqdump", "-p", "VANTOR"}, folder.path() + "/dump.txt");
    ASSERT_TRUE(dump.started());
    const std::size_t monitorStart = midimon.output().size();
    midimon.type(" ");
    std::this_thread::sleep_for(1s);  // the card goes into UART mode; aseqdump subscribes

    const std::vector<TimedMessage> song = {
        {0, {0x90, 0x3C, 0x40}},   {40, {0x80, 0x3C, 0x00}},  {80, {0xB0, 0x07, 0x64}},
        {120, {0xC2, 0x05}},       {160, {0xE0, 0x00, 0x40}}, {200, {0xF0, 0x7E, 0x01, 0xF7}},
        {240, {0x99, 0x24, 0x7F}}, {280, {0xD3, 0x41}},       {320, {0xA1, 0x40, 0x22}},
    };
    ASSERT_TRUE(write_midi_file(folder.path() + "/song.mid", song));
    std::string played;
    ASSERT_EQ(run_tool({"aplaymidi", "-p", "VANTOR", folder.path() + "/song.mid"}, played), 0)
        << played;

    const char* lines[] = {
        "Note On            Channel  1    Note      60    Velocity  64",
        "Note Off           Channel  1    Note      60    Velocity   0",
        "Controller         Channel  1    Type       7    Value    100",
        "Program            Channel  3    Number     5",
        "Pitch Bend         Channel  1    Amount     0",
        "System Exclusive",
        "7E  01  ",
        "End of Exclusive",
        "Note On            Channel 10    Note      36    Velocity 127",
    };
    std::size_t from = monitorStart;
    for (const char* line : lines) {
        ASSERT_TRUE(midimon.wait_for(line, 5s, from)) << "missing: " << line << "\n"
                                                      << midimon.output().substr(monitorStart);
        from = midimon.output().find(line, from) + 1;
    }

    const std::vector<std::string> expected = {
        "Note on 0, note 60, velocity 64",
        "Note off 0, note 60, velocity 0",
        "Control change 0, controller 7, value 100",
        "Program change 2, program 5",
        "Pitch bend 0, value 0",
        "System exclusive F0 7E 01 F7",
        "Note on 9, note 36, velocity 127",
        "Channel aftertouch 3, value 65",
        "Polyphonic aftertouch 1, note 64, value 34",
    };
    std::vector<std::string> echoed;
    for (int waited = 0; waited < 5000 && echoed.size() < expected.size(); waited += 50) {
        std::this_thread::sleep_for(50ms);
        echoed = dumped_events(dump.output());
    }
    EXPECT_EQ(echoed, expected) << dump.output();

    midimon.type(" ");
    const int status = midimon.wait_exit(10s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
