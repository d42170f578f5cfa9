/*
 * Wraps an eventfd counter that notify() raises and clear() resets, so the descriptor polls
 * readable while a notification is pending.
 */
#include "machine/wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace vantor {

Wakeup::Wakeup() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot create the machine's wake-up eventfd");
}

Wakeup::~Wakeup() {
    if (fd_ >= 0) close(fd_);
}

void Wakeup::notify() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
}

void Wakeup::clear() {
    std::uint64_t value = 0;
    // One read takes the whole count, however many notifications came; at zero it fails at once
    // instead of blocking.
    [[maybe_unused]] ssize_t n = read(fd_, &value, sizeof value);
}

}  // namespace vantor
