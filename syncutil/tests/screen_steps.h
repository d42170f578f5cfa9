// Scripted syncutil sessions: a script built step by step in virtual time, and the screens
// the run dumped, read with rows and columns from 0 as syncutil counts them.
#pragma once
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"
#include "scenario/testing/trace_reader.h"

namespace synctest {

// A dumped screen (the one trace reader's) read with rows and columns from 0, row first.
struct Screen {
    vantor::testing::Screen screen;

    Screen(const vantor::testing::ScenarioResult& run, const std::string& name)
        : screen(run.trace("screen-" + name + ".txt"), run.trace("screen-" + name + ".attr")) {}
    Screen(const vantor::testing::ScenarioResult& run, int n) : Screen(run, std::to_string(n)) {}

    bool complete() const { return screen.complete(); }
    bool same_as(const Screen& other) const {
        return screen.rows == other.screen.rows && screen.attrs == other.screen.attrs;
    }
    std::u32string text(int row, int column, int count) const {
        return screen.text(column + 1, row + 1, count);
    }
    // '?' for what is not ASCII (the line characters).
    std::string ascii(int row, int column, int count) const {
        return screen.ascii(column + 1, row + 1, count);
    }
    std::string line(int row) const { return ascii(row, 0, 80); }
    int attr(int row, int column) const { return screen.attr(column + 1, row + 1); }
    bool shows(const std::string& what) const {
        for (int r = 0; r < static_cast<int>(screen.rows.size()); ++r)
            if (line(r).find(what) != std::string::npos) return true;
        return false;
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
