/*
 * Hands text to a descriptor through a thread of its own, so that write() does not wait for a slow
 * reader. write() queues whole lines or pieces of them in a bounded buffer; what does not fit is
 * dropped and counted, and a gap line reports it once there is room or finish() is called. The
 * writer thread takes the entire buffer, writes it without holding the lock and then wakes those
 * waiting in finish() or drain(). mutex_ guards the state both sides share, and the eventfd wake_
 * gets the writer out of its poll. Once the output fails, broken_ stays set and later text is
 * discarded.
 */
#include "screen/console_output.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace vantor {

ConsoleOutput::ConsoleOutput(int fd, std::size_t capacity, std::function<void(int)> readerGone)
    : fd_(fd), capacity_(capacity), readerGone_(std::move(readerGone)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // The writer takes no signals: they belong to the machine thread, and a write to a pipe
    // without a reader must come back as EPIPE here rather than end the process.
    sigset_t all, previous;
    sigfillset(&all);
    // A new thread starts with the signal mask of its creator. Blocking before the creation leaves
    // no moment in which the writer could take a signal, and the caller's own mask is put back
    // afterwards.
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    writer_ = std::thread([this] { write_loop(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ConsoleOutput::~ConsoleOutput() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_writer();
    // The writer looks at stopping_ only when the buffer is empty, so text already queued is still
    // written before the join returns, unless the output breaks. wake_ is closed last because the
    // writer polls it until then.
    writer_.join();
    if (wake_ >= 0) close(wake_);
}

// The eventfd keeps a count, so a wake sent before the writer reaches its poll is not lost. A
// failed write because the count is full does no harm: the descriptor is readable then anyway.
void ConsoleOutput::wake_writer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

std::string ConsoleOutput::gap_line(std::size_t count) {
    return "[" + std::to_string(count) + (count == 1 ? " line" : " lines") +
           " not shown here: the output was not read in time]\n";
}

bool ConsoleOutput::fits(std::size_t size) const {
    // The chunk in the writer's hands counts in full until all of it is out. With a capacity of
    // 100, 60 being written and 30 queued, 10 more bytes fit. The caller holds the lock.
    return buffer_.size() + writing_ + size <= capacity_;
}

void ConsoleOutput::commit(std::string_view text) {
    if (text.empty()) return;
    buffer_.append(text);
    // This describes the end of the queued text, whether or not it has been written yet.
    atLineStart_ = text.back() == '\n';
}

void ConsoleOutput::write(std::string_view text) {
    {
        std::lock_guard lock(mutex_);
        if (broken_) return;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
            const std::string_view piece = text.substr(0, length);
            const bool endsLine = end != std::string_view::npos;
            text.remove_prefix(length);

            if (droppingLine_) {
                // A line may arrive over several calls. If "abc" was dropped, a following
                // "def\nx\n" loses "def\n" without a second count, and "x\n" is looked at afresh.
                droppingLine_ = !endsLine;  // the rest of a line already counted
                continue;
            }
            if (unreported_ > 0) {
                // If the start of a line was queued and its rest dropped, the gap needs a newline
                // first to stand on a line of its own.
                const std::string gap = (atLineStart_ ? "" : "\n") + gap_line(unreported_);
                // The gap goes in only together with the piece after it. Otherwise it would use up
                // the room, and the piece would be dropped and need another gap.
                if (fits(gap.size() + piece.size())) {
                    commit(gap);
                    unreported_ = 0;
                }
            }
            // While a gap is still unreported the piece is dropped even if it would fit alone, so
            // text never follows lost lines without a notice between them.
            if (unreported_ == 0 && fits(piece.size())) {
                commit(piece);
            } else {
                ++dropped_;
                ++unreported_;
                droppingLine_ = !endsLine;
            }
        }
    }
    wake_writer();
}

bool ConsoleOutput::finish(Nanos timeout) {
    std::unique_lock lock(mutex_);
    if (unreported_ > 0 && !broken_) {
        // The last words: the gap goes out even past the bound.
        commit(std::string(atLineStart_ ? "" : "\n") + gap_line(unreported_));
        unreported_ = 0;
        wake_writer();
    }
    // True only if everything queued was written within the timeout; a broken output ends the wait
    // early but gives false.
    return wait_written(lock, timeout) && !broken_;
}

// Unlike finish(), this leaves a gap unreported and also returns true when the output broke, since
// nothing is left to wait for.
bool ConsoleOutput::drain(Nanos timeout) {
    std::unique_lock lock(mutex_);
    return wait_written(lock, timeout);
}

bool ConsoleOutput::wait_written(std::unique_lock<std::mutex>& lock, Nanos timeout) {
    const auto done = [this] { return broken_ || (buffer_.empty() && writing_ == 0); };
    if (timeout == NEVER) {
        progress_.wait(lock, done);
        return true;
    }
    return progress_.wait_for(lock, std::chrono::nanoseconds(timeout), done);
}

std::size_t ConsoleOutput::dropped_lines() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

// Returns true when there is text to write and false when the thread should end. The buffer is
// checked before stopping_, so that a stop does not cut off queued text.
bool ConsoleOutput::wait_for_work() {
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (broken_) return false;
            if (!buffer_.empty()) return true;
            if (stopping_) return false;
        }
        // No events are asked for on fd_, but poll reports errors and hang-ups regardless, so an
        // idle writer notices too that its reader has gone.
        pollfd fds[2] = {{wake_, POLLIN, 0}, {fd_, 0, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading sets the count back to 0, however many wakes it holds; left unread, it would
            // make each later poll return at once.
            [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof count);
        }
        if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Nothing to write, but no one to write to: a pipe whose reader went away, a
            // terminal that hung up.
            const int gone = fds[1].revents & POLLERR   ? SIGPIPE
                             : fds[1].revents & POLLHUP ? SIGHUP
                                                        : 0;
            // Called on the writer thread and without the lock, so the callback may use methods
            // that take it.
            if (gone != 0 && readerGone_) readerGone_(gone);
            {
                std::lock_guard lock(mutex_);
                broken_ = true;
                buffer_.clear();
            }
            progress_.notify_all();
            return false;
        }
    }
}

void ConsoleOutput::write_loop() {
    std::string chunk;
    while (wait_for_work()) {
        {
            std::lock_guard lock(mutex_);
            // A swap keeps the lock only briefly, and the two strings trade their memory back and
            // forth.
            chunk.swap(buffer_);
            buffer_.clear();
            // Set under the same lock as the swap, so that a waiter never sees the taken text as
            // already written.
            writing_ = chunk.size();
        }
        int gone = 0;
        std::size_t written = 0;
        while (written < chunk.size()) {
            // A write may take only part of the chunk; the loop goes on from there.
            const ssize_t n = ::write(fd_, chunk.data() + written, chunk.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, -1);  // a descriptor someone else made non-blocking
            } else {
                // A pipe without a reader, a terminal that hung up, a file that cannot grow.
                gone = n < 0 && errno == EPIPE ? SIGPIPE : n < 0 && errno == EIO ? SIGHUP : 0;
                break;
            }
        }
        const bool broken = written < chunk.size();
        // Said before anyone waiting in finish() hears that the output is done.
        if (broken && gone != 0 && readerGone_) readerGone_(gone);
        {
            std::lock_guard lock(mutex_);
            writing_ = 0;
            // broken_ is set under the same lock that clears writing_. Otherwise finish() could
            // find nothing left to write and report success for lost text.
            if (broken) {
                broken_ = true;
                buffer_.clear();
            }
        }
        progress_.notify_all();
        chunk.clear();
        if (broken) return;
    }
}

}  // namespace vantor
