// Scripted runs of the real cardtest binary, and what the tests read from them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_texts.h"
#include "scenario/testing/scenario_run.h"
#include "scenario/testing/trace_reader.h"

namespace cardtest_run {

using vantor::testing::ScenarioResult;

inline ScenarioResult run(const std::string& script, const std::vector<std::string>& args = {}) {
    return vantor::testing::run_scenario("cardtest", script, args);
}

// The title line and what a clear-screen leaves in plain-text output.
inline const std::string TITLE =
    "VANTOR Diagnostics, ver 1.3  Copyright (C) ARVELIN, all rights reserved.\n\n\n";
inline const std::string CLEAR = "\n";
inline std::string new_screen() { return CLEAR + TITLE; }

inline std::string intro_screen() {
    return CLEAR + TITLE + cardtest_texts::INTRODUCTION + "\n\n" + cardtest_texts::PROMPT;
}

inline std::string irq_report(const std::string& fields) {
    return "Interrupts currently in use:  " + fields + "\n\n\n\n";
}

// The default machine: an AT whose BIOS leaves IRQ 6 and IRQ 9 unmasked, the VANTOR at 330
// on line 2.
inline const std::string DEFAULT_REPORT = irq_report("2/9    .    .    .    6    .");
inline const std::string VANTOR_FOUND =
    "\nFound! -- ARVELIN VANTOR card at address 330, interrupt 2.\n";

inline std::string detection_screen(const std::string& report, const std::string& found) {
    return new_screen() + report + cardtest_texts::LOCATING + found;
}

// The exchange lines of card.txt of one kind ("cmd", "put", "get"), their hex values in order.
inline std::vector<std::string> exchanges(const ScenarioResult& r, const std::string& kind) {
    std::vector<std::string> values;
    for (const auto& e : vantor::testing::card_exchanges(r))
        if (e.what == kind && e.value >= 0) values.push_back(e.hex());
    return values;
}

inline std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) out += (out.empty() ? "" : " ") + v;
    return out;
}

inline bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace cardtest_run
