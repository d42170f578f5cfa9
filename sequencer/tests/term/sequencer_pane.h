// The real sequencer binary in an 80x25 tmux pane on a private tmux server, started by sh in a
// folder of its own (its C: drive) with MIDI off. The shell prints EARLIER_OUTPUT, notes the
// terminal's modes before and after the program and its exit status, then prints END_MARKER
// and stays, so the pane can
// still be read once the program has gone. Destroying it ends the server and everything in it.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pane_screen.h"
#include "screen/testing/tmux_session.h"

inline constexpr const char* END_MARKER = "SEQUENCER-ENDED";
// What the shell prints before starting the program: the user's own text on the terminal.
inline constexpr const char* EARLIER_OUTPUT = "EARLIER-OUTPUT";

// A fresh folder under /tmp, removed with everything in it when it goes.
struct RunFolder {
    std::filesystem::path path;
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
};

class SequencerPane {
public:
    // `files`: name -> content, written into the folder first. `environment`: extra
    // NAME=value words for the program.
    explicit SequencerPane(const std::map<std::string, std::string>& files = {},
                           const std::string& environment = "");

    void keys(const std::vector<std::string>& names) { tmux_.send_keys(names); }
    [[nodiscard]] PaneScreen screen() const { return parse_pane(tmux_.screen()); }
    [[nodiscard]] PaneScreen coloured_screen() const {
        return parse_pane(tmux_.screen_with_attributes());
    }
    [[nodiscard]] std::string raw_screen() const { return tmux_.screen(); }

    // Waits, sleeping between looks, until `ready` holds for the pane's screen.
    bool wait_until(const std::function<bool(const PaneScreen&)>& ready,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until `text` stands at (column, row).
    bool wait_for_text(int column, int row, const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // The sequencer's process id while it runs, -1 when none.
    [[nodiscard]] int program_pid() const { return tmux_.pane_child(); }
    // What the shell wrote after the program: its exit status ("" while it runs) and the
    // terminal modes (stty -g) from before and after it.
    [[nodiscard]] std::string exit_status() const;
    [[nodiscard]] std::string modes_before() const;
    [[nodiscard]] std::string modes_after() const;
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_.path; }

private:
    RunFolder folder_;
    TmuxSession tmux_;
};
