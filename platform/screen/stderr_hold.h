// While the text screen is on the terminal, what the program writes to standard error would be
// drawn into the screen curses keeps and go with it when the terminal is given back (the fatal
// message a program leaves with, the platform's own notices). StderrHold keeps it in a file of
// its own meanwhile and writes it out once the terminal is the user's again; bells (character 7,
// the programs' speaker) pass at once.
#pragma once
#include <string>

namespace vantor {

class StderrHold {
public:
    StderrHold() = default;
    StderrHold(const StderrHold&) = delete;
    StderrHold& operator=(const StderrHold&) = delete;
    ~StderrHold() { end(); }

    // Standard error goes to the hold from now on; false (nothing changed) when it cannot.
    bool begin();
    // Rings the bells written since the last look and keeps the rest.
    void pass_bells();
    // Standard error back where it was, and what was held written to it.
    void end();
    [[nodiscard]] bool holding() const { return file_ >= 0; }

private:
    int saved_ = -1;
    int file_ = -1;
    long long readTo_ = 0;
    std::string held_;
};

}  // namespace vantor
