// A detached tmux session of a given size on a private server, for driving a program on a
// real terminal: type keys into it, read its screen back, resize it.
#pragma once
#include <chrono>
#include <string>
#include <vector>

class TmuxSession {
public:
    // Starts `command` (run by sh) in a new session of columns x rows.
    TmuxSession(const std::string& command, int columns, int rows);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    void send_keys(const std::vector<std::string>& keys);  // tmux key names, one key each
    void resize(int columns, int rows);
    // The process the pane's shell is running (the program under test); -1 when none.
    [[nodiscard]] int pane_child() const;
    [[nodiscard]] std::string screen() const;                  // the pane's text, one line per row
    [[nodiscard]] std::string screen_with_attributes() const;  // with SGR sequences
    // Waits (sleeping between looks) until the screen contains `text`; false on time-out.
    bool wait_for(const std::string& text,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    std::string tmux(const std::string& arguments) const;  // its output
    std::string socket_;
    std::string socketPath_;
};

// Quotes a word for sh.
std::string shell_quote(const std::string& word);
