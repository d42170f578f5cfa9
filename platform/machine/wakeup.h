// Wakes the machine thread from its idle wait. Safe to call from any thread.
#pragma once

namespace vantor {

class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void notify();  // async-signal-safe
    void clear();   // machine thread: consume pending notifications
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace vantor
