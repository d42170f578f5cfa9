// Running a host program for DOS's EXEC: finding it, starting it with posix_spawn and waiting
// for it without stopping the caller's world (the caller's idle routine runs between looks).
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drive_table.h"
#include "pc/time.h"

namespace vantor::dos {

// The host file for `program`: a DOS path naming a file on one of the drives; failing that a
// host path when it has a slash (COMSPEC=/bin/bash); failing that a bare name looked up in
// `searchPath` (the PATH of the program's environment). Names with a drive letter or a
// backslash are DOS names only.
std::optional<std::filesystem::path> find_program(const DriveTable& drives,
                                                  std::string_view program, const char* searchPath);

// DOS hands a program its command tail as one text; the host wants words. Blanks and tabs
// separate them; DOS switches such as "/c" stay words of their own.
std::vector<std::string> split_arguments(std::string_view tail);

class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts `program` with argv[0] = its path and `arguments`; returns a DOS error code.
    int spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              char* const* environment);
    // Waits for the end, calling `idle(pidfd)` between looks (pidfd -1 when the host has none);
    // the exit code is the child's, or 128 + the signal that ended it.
    int wait(const std::function<void(int)>& idle);
    // The program is ending while the child still runs: it is hung up (its process group
    // too, which a shell with job control made its own), as a closed terminal would, and
    // reaped, waiting at most `grace` before it is killed.
    void hang_up(Nanos grace);
    [[nodiscard]] pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

// Sleeps until the child behind `pidfd` ends or `timeout` passes (a plain sleep without one).
void wait_child_fd(int pidfd, Nanos timeout);

}  // namespace vantor::dos
