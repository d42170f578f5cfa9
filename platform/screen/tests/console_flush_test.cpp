// Console text held for a pipe whose reader does not read: the flush before the machine waits
// on the host hands the text over and goes on (a monitor piped into a paused pager keeps its
// MIDI echo on time); only a flush that must keep the order with a following writer waits
// for the reader, and that a bounded time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "machine/machine.h"
#include "screen/console_stream.h"

namespace vantor {
namespace {

double ms_taken(auto&& what) {
    const auto start = std::chrono::steady_clock::now();
    what();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

TEST(ConsoleFlushDeathTest, AWaitOnTheHostIsNotHeldUpByAReaderThatDoesNotRead) {
    // In a child of its own: standard output becomes a pipe nobody reads, and the process's
    // one console writer thread stays blocked on it.
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) std::_Exit(10);
            MachineConfig config;
            Machine machine(config, ClockKind::real);
            // Far more than the pipe holds: the writer thread blocks with text still to write.
            const std::string line(79, 'x');
            for (int i = 0; i < 4000; ++i) console_write(line + "\n");
            const double beforeWait = ms_taken([&] { machine.flush_output(false); });
            if (beforeWait > 20.0) std::_Exit(11);
            // What must come after the text waits for the reader, but not for ever.
            const double ordered = ms_taken([&] { machine.flush_output(true); });
            if (ordered < 20.0 || ordered > 1000.0) std::_Exit(12);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantor
