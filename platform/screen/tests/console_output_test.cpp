// The teletype console's output over a pipe whose reader pauses, stops or goes away: the
// program's writes never wait, what is shown is whole lines in order, and the lines that had
// to go are counted where they went missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "screen/console_output.h"

namespace vantor {
namespace {

class Pipe {
public:
    Pipe() {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~Pipe() {
        close_read();
        if (writeEnd >= 0) close(writeEnd);
    }
    void close_read() {
        if (readEnd >= 0) close(readEnd);
        readEnd = -1;
    }
    // Everything until the writing end closes.
    std::string read_all() const {
        std::string text;
        char bytes[65536];
        ssize_t n;
        while ((n = read(readEnd, bytes, sizeof bytes)) > 0)
            text.append(bytes, static_cast<std::size_t>(n));
        return text;
    }
    int readEnd = -1;
    int writeEnd = -1;
};

std::string numbered(int n) { return "note line " + std::to_string(n) + "\n"; }

struct Shown {
    std::vector<int> lines;            // the numbers of the lines that arrived, in order
    std::size_t gapTotal = 0;          // the lines the gap lines say are missing
    std::vector<std::size_t> gapsAt;   // index into `lines` where each gap stood
    std::vector<std::string> strange;  // anything that is neither
};

Shown parse(const std::string& text) {
    Shown shown;
    const std::regex line("note line ([0-9]+)");
    const std::regex gap("\\[([0-9]+) lines? not shown here: the output was not read in time\\]");
    std::istringstream in(text);
    std::string row;
    std::smatch m;
    while (std::getline(in, row)) {
        if (std::regex_match(row, m, line)) {
            shown.lines.push_back(std::stoi(m[1]));
        } else if (std::regex_match(row, m, gap)) {
            shown.gapTotal += std::stoul(m[1]);
            shown.gapsAt.push_back(shown.lines.size());
        } else {
            shown.strange.push_back(row);
        }
    }
    return shown;
}

// Whole lines only, in order; every line either arrived or is counted by a gap.
void expect_whole_and_counted(const Shown& shown, int written, std::size_t dropped) {
    EXPECT_TRUE(shown.strange.empty()) << "a broken line: " << shown.strange.front();
    for (std::size_t i = 1; i < shown.lines.size(); ++i)
        ASSERT_LT(shown.lines[i - 1], shown.lines[i]) << "out of order at " << i;
    EXPECT_EQ(shown.lines.size() + shown.gapTotal, static_cast<std::size_t>(written));
    EXPECT_EQ(shown.gapTotal, dropped);
}

TEST(ConsoleOutput, AReaderThatDoesNotReadNeitherHoldsTheProgramUpNorGetsBrokenLines) {
    Pipe pipe;
    std::atomic<int> ended{0};
    auto output =
        std::make_unique<ConsoleOutput>(pipe.writeEnd, 64 * 1024, [&](int sig) { ended = sig; });
    // Far more than the pipe and the buffer hold together, while nobody reads: each write
    // returns (a blocking one would hang the test here).
    constexpr int LINES = 40000;
    for (int i = 0; i < LINES; ++i) output->write(numbered(i));
    EXPECT_GT(output->dropped_lines(), 0u);

    std::string text;
    std::thread reader([&] { text = pipe.read_all(); });
    EXPECT_TRUE(output->finish(NEVER));
    const std::size_t dropped = output->dropped_lines();
    output.reset();  // its thread lets go of the pipe: the reader sees the end
    close(pipe.writeEnd);
    pipe.writeEnd = -1;
    reader.join();

    const Shown shown = parse(text);
    expect_whole_and_counted(shown, LINES, dropped);
    // The first lines were shown; the last gap is said at the end, before the output closes.
    ASSERT_FALSE(shown.gapsAt.empty());
    EXPECT_EQ(shown.gapsAt.back(), shown.lines.size());
    EXPECT_EQ(shown.lines.front(), 0);
    EXPECT_EQ(ended.load(), 0);
}

TEST(ConsoleOutput, AfterAPauseTheGapsAreSaidWhereTheyAreAndTheNewLinesFollow) {
    Pipe pipe;
    auto output = std::make_unique<ConsoleOutput>(pipe.writeEnd, 16 * 1024, [](int) {});
    int written = 0;
    // A prompt without its line end, then lines while the reader pauses.
    output->write("Hit any key to view MIDI IN");
    output->write("\n");
    for (; written < 10000; ++written) output->write(numbered(written));
    const std::size_t droppedWhilePaused = output->dropped_lines();
    ASSERT_GT(droppedWhilePaused, 0u);

    // The reader comes back: what was buffered goes out, and the lines after that are shown,
    // with the gap said once between them.
    std::string text;
    std::thread reader([&] { text = pipe.read_all(); });
    ASSERT_TRUE(output->finish(5 * NS_PER_S));
    for (int i = 0; i < 20; ++i, ++written) {
        output->write("note line ");
        output->write(std::to_string(written) + "\n");  // a line in two writes stays one line
    }
    ASSERT_TRUE(output->finish(5 * NS_PER_S));
    const std::size_t dropped = output->dropped_lines();
    output.reset();
    close(pipe.writeEnd);
    pipe.writeEnd = -1;
    reader.join();

    ASSERT_EQ(text.rfind("Hit any key to view MIDI IN\n", 0), 0u) << text.substr(0, 80);
    const Shown shown = parse(text.substr(text.find('\n') + 1));
    expect_whole_and_counted(shown, written, dropped);
    EXPECT_EQ(dropped, droppedWhilePaused);
    ASSERT_FALSE(shown.gapsAt.empty());
    // The 20 lines written after the pause all arrived, after the last gap.
    ASSERT_GE(shown.lines.size() - shown.gapsAt.back(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(shown.lines[shown.lines.size() - 20 + static_cast<std::size_t>(i)],
                  written - 20 + i);
}

TEST(ConsoleOutput, TextWithoutALineEndReachesTheReaderAtOnce) {
    Pipe pipe;
    ConsoleOutput output(pipe.writeEnd, 64 * 1024, [](int) {});
    output.write("Hit any key to view MIDI IN");
    pollfd p{pipe.readEnd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char bytes[64] = {};
    const ssize_t n = read(pipe.readEnd, bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
              "Hit any key to view MIDI IN");
}

TEST(ConsoleOutput, AReaderThatWentAwayIsSaidOnceAsSigpipe) {
    Pipe pipe;
    std::atomic<int> calls{0};
    std::atomic<int> signal{0};
    ConsoleOutput output(pipe.writeEnd, 64 * 1024, [&](int sig) {
        ++calls;
        signal = sig;
    });
    pipe.close_read();
    output.write("Note On\n");
    EXPECT_FALSE(output.finish(5 * NS_PER_S));
    for (int i = 0; i < 100; ++i) output.write(numbered(i));  // nothing more is tried
    EXPECT_FALSE(output.finish(5 * NS_PER_S));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(signal.load(), SIGPIPE);
}

// `midimon | head -1`: head has its line and goes while the monitor waits for a key and writes
// nothing; the output still sees that its reader is gone.
TEST(ConsoleOutput, AReaderGoneWhileNothingIsWrittenIsSeenToo) {
    Pipe pipe;
    std::atomic<int> signal{0};
    ConsoleOutput output(pipe.writeEnd, 64 * 1024, [&](int sig) { signal = sig; });
    output.write("\nHit any key to view MIDI IN");
    char bytes[64];
    ASSERT_GT(read(pipe.readEnd, bytes, sizeof bytes), 0);
    pipe.close_read();
    for (int waited = 0; waited < 5000 && signal.load() == 0; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(signal.load(), SIGPIPE);
}

}  // namespace
}  // namespace vantor
