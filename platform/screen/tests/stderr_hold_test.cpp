// Standard error held while the screen is on the terminal: bells at once, the rest afterwards.
#include "screen/stderr_hold.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Standard error into a pipe for the test's length; what reached it is read back.
struct StderrPipe {
    int pipeFds[2] = {-1, -1};
    int saved = -1;
    StderrPipe() {
        EXPECT_EQ(::pipe(pipeFds), 0);
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
    }
    ~StderrPipe() {
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }
    std::string read_now() {
        std::string out;
        char buffer[256];
        for (;;) {
            ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0) return out;
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }
};

TEST(StderrHold, BellsPassAtOnceAndTheTextComesAfterTheScreen) {
    StderrPipe pipe;
    vantor::StderrHold hold;
    ASSERT_TRUE(hold.begin());
    std::fputs("\nFATAL - MPU error\n", stderr);
    std::fputc('\a', stderr);
    std::fflush(stderr);
    EXPECT_EQ(pipe.read_now(), "");
    hold.pass_bells();
    EXPECT_EQ(pipe.read_now(), "\a");
    std::fputs("and more", stderr);
    hold.end();
    EXPECT_FALSE(hold.holding());
    EXPECT_EQ(pipe.read_now(), "\nFATAL - MPU error\nand more");
    std::fputs("straight", stderr);
    std::fflush(stderr);
    EXPECT_EQ(pipe.read_now(), "straight");
}

}  // namespace
