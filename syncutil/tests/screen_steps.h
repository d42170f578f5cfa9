// Scripted syncutil sessions: a script built step by step in virtual time, and the screens
// the run dumped, read with rows and columns from 0 as syncutil counts them.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"

namespace synctest {

inline std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1F)
                      : extra == 2 ? (c & 0x0F)
                                   : (c & 0x07);
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

struct Screen {
    std::vector<std::u32string> rows;
    std::vector<std::vector<int>> attrs;

    Screen(const vantor::testing::ScenarioResult& run, const std::string& name) {
        std::istringstream text(run.trace("screen-" + name + ".txt"));
        for (std::string line; std::getline(text, line);) rows.push_back(decode_utf8(line));
        std::istringstream attr(run.trace("screen-" + name + ".attr"));
        for (std::string line; std::getline(attr, line);) {
            std::istringstream cells(line);
            std::vector<int> row;
            for (std::string hex; cells >> hex;) row.push_back(std::stoi(hex, nullptr, 16));
            attrs.push_back(row);
        }
    }
    Screen(const vantor::testing::ScenarioResult& run, int n) : Screen(run, std::to_string(n)) {}

    bool complete() const { return rows.size() == 25 && attrs.size() == 25; }
    // Characters outside ASCII show as '?'; line characters are looked at with `text`.
    std::string ascii(int row, int column, int count) const {
        std::string out;
        for (char32_t c : text(row, column, count)) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
    std::u32string text(int row, int column, int count) const {
        if (static_cast<std::size_t>(row) >= rows.size()) return {};
        return rows[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(column),
                                                          static_cast<std::size_t>(count));
    }
    std::string line(int row) const { return ascii(row, 0, 80); }
    int attr(int row, int column) const {
        return attrs.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }
    bool shows(const std::string& what) const {
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (line(static_cast<int>(r)).find(what) != std::string::npos) return true;
        return false;
    }
    int row_of(const std::string& what) const {
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (line(static_cast<int>(r)).find(what) != std::string::npos)
                return static_cast<int>(r);
        return -1;
    }
};

// A session: keys one after another with a gap between them (questions throw away keys typed
// ahead, so every key waits for the screen before it), screens, MIDI input.
struct Steps {
    double at = 0;
    std::string machine;
    std::string timed;
    int screens = 0;

    Steps& statement(const std::string& line) {
        machine += line + "\n";
        return *this;
    }
    Steps& pause(double ms) {
        at += ms;
        return *this;
    }
    Steps& key(const std::string& names, double gap = 150) {
        at += gap;
        timed += "at " + std::to_string(at) + " key " + names + "\n";
        return *this;
    }
    Steps& type(const std::string& text, double gap = 150) {
        at += gap;
        timed += "at " + std::to_string(at) + " type " + text + "\n";
        return *this;
    }
    Steps& midi(const std::string& hex, double gap = 0) {
        at += gap;
        timed += "at " + std::to_string(at) + " midi " + hex + "\n";
        return *this;
    }
    // Dumps the screen after the last key has been handled; gives the screen's number.
    Steps& screen(double settle = 150) {
        at += settle;
        timed += "at " + std::to_string(at) + " screen\n";
        ++screens;
        return *this;
    }
    // Past the title box and the card's info box.
    Steps& started() { return key("Space", 300).key("Space"); }
    std::string script() const { return machine + timed; }
};

inline vantor::testing::ScenarioResult run(const Steps& steps,
                                           const std::map<std::string, std::string>& files = {},
                                           const std::vector<std::string>& args = {}) {
    return vantor::testing::run_scenario("syncutil", steps.script(), args, files);
}

}  // namespace synctest
