// The teletype programs' standard output, written without ever blocking the machine. On the PC
// the console never holds the program up; on a host, standard output is often a pipe (`midimon
// | less`) whose reader may pause or stop reading. The text goes into a buffer of its own,
// large and bounded, that a thread of its own writes out. When the reader falls so far behind
// that the buffer is full, whole lines are dropped, and where they went missing one line says
// how many. A reader that goes away ends the program as a pipe would, even while it writes
// nothing (`midimon | head -1` waiting for a key).
#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "pc/time.h"

namespace vantor {

class ConsoleOutput {
public:
    // 4 MiB: minutes of the busiest monitor output, a bounded amount of memory.
    static constexpr std::size_t DEFAULT_CAPACITY = 4 * 1024 * 1024;

    // `readerGone(sig)` is called on the writer thread, once, when the output can take no more:
    // SIGPIPE when its reader went away, SIGHUP when its terminal did.
    ConsoleOutput(int fd, std::size_t capacity, std::function<void(int)> readerGone);
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // Never blocks on the reader.
    void write(std::string_view text);
    // Waits until everything given has been written (or cannot be), at most `timeout`
    // (NEVER: as long as it takes). A gap not yet reported is reported first. True when all
    // went out.
    bool finish(Nanos timeout);
    // Waits until everything given so far has been written (or cannot be), at most
    // `timeout`: for what must come after it (another writer on the same file). True when
    // nothing is left waiting.
    bool drain(Nanos timeout);

    [[nodiscard]] std::size_t dropped_lines() const;

    // The line that stands for `count` lines that were not shown.
    static std::string gap_line(std::size_t count);

private:
    void write_loop();
    void wake_writer();
    // Sleeps until there is text or the output can take no more (a reader that went away is
    // seen even while the program writes nothing); false when the writer is to end.
    bool wait_for_work();
    bool fits(std::size_t size) const;
    bool wait_written(std::unique_lock<std::mutex>& lock, Nanos timeout);
    void commit(std::string_view text);

    int fd_;
    std::size_t capacity_;
    std::function<void(int)> readerGone_;

    int wake_ = -1;  // eventfd: the writer has text to write, or it is time to stop
    mutable std::mutex mutex_;
    std::condition_variable progress_;  // finish(): the writer wrote something
    std::string buffer_;                // committed, not yet written
    std::size_t writing_ = 0;           // bytes the writer has taken out and is writing
    bool atLineStart_ = true;           // the committed text ends with a line end
    bool droppingLine_ = false;         // the rest of the current line is being dropped
    std::size_t unreported_ = 0;        // dropped lines the output has not been told of
    std::size_t dropped_ = 0;           // all lines dropped
    bool broken_ = false;               // the output takes nothing more
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace vantor
