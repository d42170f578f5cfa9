// The terminal front end on a real-time machine with standard input a pipe (what it is when
// keys are piped in, and the same code path as a terminal's bytes): keys reach the BIOS buffer
// and wait their turn when it is full, a lone Esc is decided by the machine's own wait, and the
// end of the input stops waking the idle wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "machine/machine.h"
#include "screen/terminal_frontend.h"

namespace vantor {
namespace {

// Standard input replaced by a pipe for the test's life.
class StdinPipe {
public:
    StdinPipe() {
        // Standard input may be closed (CI runs without one): keep every descriptor of ours
        // above 2 so that the pipe never lands on 0 by accident.
        savedStdin_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        const int readEnd = fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
        writeEnd_ = fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
        close(ends[0]);
        close(ends[1]);
        dup2(readEnd, STDIN_FILENO);
        close(readEnd);
    }
    ~StdinPipe() {
        close_writing();
        if (savedStdin_ >= 0) {
            dup2(savedStdin_, STDIN_FILENO);
            close(savedStdin_);
        } else {
            close(STDIN_FILENO);
        }
    }
    void write_bytes(const std::string& bytes) {
        ASSERT_EQ(write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_writing() {
        if (writeEnd_ >= 0) close(writeEnd_);
        writeEnd_ = -1;
    }

private:
    int savedStdin_ = -1;
    int writeEnd_ = -1;
};

class TerminalFrontendTest : public ::testing::Test {
protected:
    TerminalFrontendTest() : machine(config(), ClockKind::real) {
        machine.set_frontend(make_terminal_frontend());
    }

    static MachineConfig config() {
        MachineConfig c;
        c.cards.clear();
        return c;
    }
    // Lets the machine run for a while, as a program's wait would.
    void wait_ms(int ms) { machine.idle_until(machine.now() + ms * NS_PER_MS); }

    StdinPipe input;  // before the machine: the front end finds the pipe at start
    Machine machine;
};

TEST_F(TerminalFrontendTest, KeysBeyondTheBiosBufferWaitTheirTurn) {
    input.write_bytes("abcdefghijklmnopqrst");  // 20 keys; the buffer holds 15
    wait_ms(10);
    KeyboardBuffer& keyboard = machine.bios().keyboard;
    ASSERT_EQ(keyboard.count(), 15);
    std::string typed;
    for (int round = 0; round < 5 && typed.size() < 20; ++round) {
        while (!keyboard.empty()) typed += static_cast<char>(keyboard.pop() & 0xFF);
        wait_ms(1);
    }
    EXPECT_EQ(typed, "abcdefghijklmnopqrst");
}

TEST_F(TerminalFrontendTest, LoneEscArrivesAfterItsDelayWithoutAnotherByte) {
    input.write_bytes("\x1b");
    wait_ms(5);
    EXPECT_TRUE(machine.bios().keyboard.empty());  // could still be the start of a sequence
    const Nanos start = machine.now();
    EXPECT_LE(machine.frontend()->next_due(), start + 25 * NS_PER_MS);
    // The wait ends at the front end's deadline, not at its own end.
    machine.idle_until(start + 5000 * NS_PER_MS);
    EXPECT_LT(machine.now(), start + 1000 * NS_PER_MS);
    EXPECT_EQ(machine.bios().keyboard.pop(), 0x011B);
}

TEST_F(TerminalFrontendTest, EndOfInputStopsWakingTheIdleWait) {
    input.write_bytes("x");
    input.close_writing();
    wait_ms(5);
    EXPECT_EQ(machine.bios().keyboard.pop(), 0x2D78);
    // A descriptor at end of file is always readable: still offering it would turn every idle
    // wait into a spin.
    EXPECT_EQ(machine.frontend()->input_fd(), -1);
    EXPECT_EQ(machine.frontend()->next_due(), NEVER);
}

}  // namespace
}  // namespace vantor
