// Ports named the ALSA tools' way in the programs' settings: a client by number, name or the
// start of a name, a port by number or name; the program connects the card's port to them,
// and MIDI flows. A named port that is not there is one line and exit status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "alsa_tools.h"
#include "program_env.h"
#include "pty_program.h"
#include "smf.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

// The lines of `aconnect -l` that belong to client `client`'s port `port`, with the port line.
std::string connections_of(int client, int port) {
    // The exit status of aconnect goes unchecked here: a failed run leaves no matching lines, so
    // the result is empty and the caller's searches in it fail.
    std::string listing;
    run_tool({"aconnect", "-l"}, listing);
    std::istringstream in(listing);
    std::string result;
    bool inClient = false, inPort = false;
    for (std::string line; std::getline(in, line);) {
        // The colon after the number keeps client 12 from matching "client 128:". Each client line
        // also clears inPort, so a port of the same number under the next client is not taken for
        // ours.
        if (line.rfind("client ", 0) == 0) {
            inClient = line.rfind("client " + std::to_string(client) + ":", 0) == 0;
            inPort = false;
        } else if (inClient && line.rfind("    ", 0) == 0 && line[4] != ' ' && line[4] != '\t') {
            // The blank after the number keeps port 1 from matching port 10. Lines that are not
            // port lines leave inPort as it was, which is how the connection lines under a port
            // get collected with it.
            inPort = line.rfind("    " + std::to_string(port) + " ", 0) == 0;
        }
        if (inPort) result += line + "\n";
    }
    return result;
}

// The raw MIDI device of the virtual card's first port: what reaches "VirMIDI 0-0".
class RawMidiReader {
public:
    // The device takes input only once it is read, so the first read is made at once.
    RawMidiReader() : fd_(open("/dev/snd/midiC0D0", O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        std::uint8_t none[16];
        // Only the act of reading matters, so its result is dropped. O_NONBLOCK lets it return at
        // once when no bytes are waiting.
        if (fd_ >= 0) [[maybe_unused]]
            const ssize_t n = read(fd_, none, sizeof none);
    }
    ~RawMidiReader() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    RawMidiReader(const RawMidiReader&) = delete;
    RawMidiReader& operator=(const RawMidiReader&) = delete;
    [[nodiscard]] bool open_ok() const { return fd_ >= 0; }
    // Polls until `enough` bytes are in or `time` has passed, and returns what came by then, so a
    // short result means a time-out. It can exceed `enough`, since one read takes up to 64 bytes.
    // An empty device and a read error are treated alike: sleep 10 ms and try again.
    std::vector<std::uint8_t> read_for(std::chrono::milliseconds time, std::size_t enough) {
        std::vector<std::uint8_t> bytes;
        const auto end = std::chrono::steady_clock::now() + time;
        while (bytes.size() < enough && std::chrono::steady_clock::now() < end) {
            std::uint8_t buffer[64];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0)
                bytes.insert(bytes.end(), buffer, buffer + n);
            else
                std::this_thread::sleep_for(10ms);
        }
        return bytes;
    }

private:
    // -1 if the device could not be opened; open_ok() tells the test before it reads.
    int fd_;
};

}  // namespace

TEST(AlsaPortNames, ByNumberByNameAndByTheStartOfAName) {
    // The client numbers are looked up at run time and not written into the cases.
    const auto through = alsa_client("Midi Through");
    const auto virmidi = alsa_client("Virtual Raw MIDI 0-0");
    ASSERT_TRUE(through && virmidi) << "the guest's kernel clients are missing";
    const std::string throughPort = std::to_string(*through) + ":0";
    const std::string virmidiPort = std::to_string(*virmidi) + ":0";
    struct Case {
        const char* how;
        std::string in, out;
    };
    const Case cases[] = {
        {"numbers", throughPort, virmidiPort},
        {"client names, port numbers", "Midi Through:0", "Virtual Raw MIDI 0-0:0"},
        {"client and port names", "Midi Through:Midi Through Port-0",
         "Virtual Raw MIDI 0-0:VirMIDI 0-0"},
        {"a client by the start of its name, its first port", "Midi Th", "Virtual Raw MIDI 0-0"},
    };
    TempFolder folder("alsa-ports");
    // Note 60 (0x3C) on at 0 ms and off at 20 ms, on the first channel.
    const std::vector<TimedMessage> note = {{0, {0x90, 0x3C, 0x40}}, {20, {0x80, 0x3C, 0x00}}};
    ASSERT_TRUE(write_midi_file(folder.path() + "/note.mid", note));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Opened before midimon starts, so the device already takes input when the notes are
        // echoed, and made anew for each case so that no bytes carry over.
        RawMidiReader virmidiIn;
        ASSERT_TRUE(virmidiIn.open_ok());
        PtyProgram midimon(program_path("midimon"), {},
                           alsa_program_env({{"VANTOR_MIDI_IN", c.in}, {"VANTOR_MIDI_OUT", c.out}}),
                           folder.path());
        ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 20s)) << midimon.output();
        // The notice repeats the settings as they were typed, not the numbers they resolve to.
        EXPECT_NE(midimon.output().find(" -> " + c.out + " <- " + c.in), std::string::npos)
            << midimon.output();
        const auto ours = alsa_client("VANTOR");
        ASSERT_TRUE(ours);
        const std::string listed = connections_of(*ours, 0);
        // The listing is checked against numbers whatever form the case used, which proves that
        // the names resolved to the right ports: our output goes to the virtual card and our input
        // comes from Midi Through.
        EXPECT_NE(listed.find("Connecting To: " + virmidiPort), std::string::npos) << listed;
        EXPECT_NE(listed.find("Connected From: " + throughPort), std::string::npos) << listed;

        // Taken before the key press, so that the wait below looks only at what the monitor prints
        // afterwards.
        const std::size_t mark = midimon.output().size();
        midimon.type(" ");
        std::this_thread::sleep_for(1s);
        std::string played;
        // The notes go from aplaymidi into Midi Through, on to midimon's input, and out again
        // through its output to the virtual card, where virmidiIn reads them.
        ASSERT_EQ(run_tool({"aplaymidi", "-p", throughPort, folder.path() + "/note.mid"}, played),
                  0)
            << played;
        EXPECT_TRUE(midimon.wait_for("Note On            Channel  1    Note      60", 5s, mark))
            << midimon.output().substr(mark);
        // Two messages of three bytes each make the six; asking for exactly that many ends the
        // read without waiting out the 3 s.
        EXPECT_EQ(virmidiIn.read_for(3s, 6),
                  (std::vector<std::uint8_t>{0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}));
        midimon.type(" ");
        EXPECT_NE(midimon.wait_exit(10s), -1);
    }
}

TEST(AlsaPortNames, APortThatIsNotThereIsOneLineAndStatusTwo) {
    struct Case {
        const char* variable;
        const char* value;
        const char* line;
    };
    const Case cases[] = {
        {"VANTOR_MIDI_OUT", "No Such Synth:0",
         "vantor: ALSA port \"No Such Synth:0\": no such client (see the list of ports)"},
        {"VANTOR_MIDI_IN", "Midi Through:7",
         "vantor: ALSA port \"Midi Through:7\": the client has no such port"},
        {"VANTOR_METRONOME", "Midi Through:No Such Port",
         "vantor: ALSA port \"Midi Through:No Such Port\": the client has no such port"},
    };
    TempFolder folder("alsa-missing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        // One setting is wrong in each case, so the message can only come from that one.
        PtyProgram midimon(program_path("midimon"), {}, alsa_program_env({{c.variable, c.value}}),
                           folder.path());
        const int status = midimon.wait_exit(20s);
        // -1 is no wait status, so it must be ruled out before the macros below take it apart.
        ASSERT_NE(status, -1) << midimon.output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        // The terminal turns the newline into CR LF. Comparing the whole output, not searching in
        // it, shows that nothing else was printed before the exit.
        EXPECT_EQ(midimon.output(), std::string(c.line) + "\r\n");
    }
}
