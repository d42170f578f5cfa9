// What the platform has to tell the user while a program runs: where MIDI goes (one line that
// may change, as other programs connect to our ports), and things that happened once (input
// dropped, the MIDI server gone). The machine's parts post here on the machine thread; the
// front end shows them (the terminal's title, standard error) as its screen allows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

class Notices {
public:
    // Where MIDI goes, replacing what was said before.
    void set_where(std::string text) {
        if (text == where_) return;
        where_ = std::move(text);
        ++version_;
    }
    // Something that happened; each text is said once.
    void add(std::string text) {
        for (const std::string& said : events_)
            if (said == text) return;
        events_.push_back(std::move(text));
        ++version_;
    }

    [[nodiscard]] const std::string& where() const { return where_; }
    [[nodiscard]] const std::vector<std::string>& events() const { return events_; }
    // Counts every change, so that a front end knows when to show them again.
    [[nodiscard]] std::uint64_t version() const { return version_; }

private:
    std::string where_;
    std::vector<std::string> events_;
    std::uint64_t version_ = 0;
};

}  // namespace vantor
