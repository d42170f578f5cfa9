// A program of the suite run in real time between two pipes, as `keys | program | reader`
// would have it: keys typed into its standard input, its standard output read back as it
// comes. Standard error goes to /dev/null; MIDI is off.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class PipedProgram {
public:
    // `environment`: NAME=VALUE settings on top of this process's (VANTOR_SCRIPT removed).
    PipedProgram(const std::string& path, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~PipedProgram();
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    void type(const std::string& keys);
    // Reads until the output holds `text` (true), ends, or ten seconds pass.
    bool read_until(const std::string& text);
    // Reads the rest of the output and waits for the end: the exit status (128 + the signal
    // for one that ended it).
    int end();

    [[nodiscard]] const std::string& output() const { return read_; }

private:
    pid_t child_ = -1;
    int keys_ = -1;
    int output_ = -1;
    std::string read_;
};
