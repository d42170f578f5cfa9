// The golden scenarios of one program: every NAME.script in GOLDEN_DIR runs through
// GOLDEN_PROGRAM, and what the run produced is compared with the expected files beside the
// script (NAME.screen-1.txt, NAME.card.txt, NAME.stdout.txt, ...; see docs/scenario.md).
// VANTOR_BLESS=1 rewrites the expected files from the run instead, after an intended change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/testing/scenario_run.h"
#include "scenario/testing/text_diff.h"

namespace {

namespace fs = std::filesystem;
using vantor::testing::read_text;
using vantor::testing::run_scenario;
using vantor::testing::ScenarioResult;

const fs::path DIR = GOLDEN_DIR;
constexpr const char* SCRIPT_SUFFIX = ".script";

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

bool blessing() {
    const char* bless = std::getenv("VANTOR_BLESS");
    return bless && *bless && std::string(bless) != "0";
}

std::vector<std::string> scenario_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(DIR, ec)) {
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file() && file.size() > std::string(SCRIPT_SUFFIX).size() &&
            file.ends_with(SCRIPT_SUFFIX))
            names.push_back(file.substr(0, file.size() - std::string(SCRIPT_SUFFIX).size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What one expected file holds, taken from the run: "stdout.txt", "stderr.txt" and
// "status.txt" (the exit status and a line end) are the process's; every other name is the
// trace file of that name.
std::string produced(const ScenarioResult& run, const std::string& what) {
    if (what == "stdout.txt") return run.out;
    if (what == "stderr.txt") return run.err;
    if (what == "status.txt") return std::to_string(run.exitStatus) + "\n";
    return run.trace(what);
}

// The expected files of scenario NAME, by what they hold ("card.txt", "screen-1.attr", ...).
std::vector<std::string> expected_files(const std::string& name) {
    std::vector<std::string> whats;
    const std::string prefix = name + ".";
    for (const auto& entry : fs::directory_iterator(DIR)) {
        const std::string file = entry.path().filename().string();
        if (!entry.is_regular_file() || !file.starts_with(prefix)) continue;
        const std::string what = file.substr(prefix.size());
        if (what != "script" && what != "args") whats.push_back(what);
    }
    std::sort(whats.begin(), whats.end());
    return whats;
}

// A new scenario's first blessing keeps everything the run produced.
std::vector<std::string> everything_produced(const ScenarioResult& run) {
    std::vector<std::string> whats{"status.txt"};
    if (!run.out.empty()) whats.push_back("stdout.txt");
    if (!run.err.empty()) whats.push_back("stderr.txt");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(run.dir / "trace", ec))
        if (entry.is_regular_file() && entry.file_size() > 0)
            whats.push_back(entry.path().filename().string());
    std::sort(whats.begin(), whats.end());
    return whats;
}

std::vector<std::string> arguments(const std::string& name) {
    std::vector<std::string> args;
    std::istringstream words(read_text(DIR / (name + ".args")));
    for (std::string word; words >> word;) args.push_back(word);
    return args;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, RunMatchesExpectedFiles) {
    const std::string& name = GetParam();
    // A dot would make one scenario's files look like another's (NAME.x.card.txt).
    ASSERT_EQ(name.find('.'), std::string::npos) << name << ": no dots in a scenario's name";
    const ScenarioResult run =
        run_scenario(GOLDEN_PROGRAM, read_text(DIR / (name + SCRIPT_SUFFIX)), arguments(name));
    ASSERT_GE(run.exitStatus, 0) << name << ": the run was killed or did not start\n" << run.err;

    std::vector<std::string> whats = expected_files(name);
    if (blessing()) {
        if (whats.empty()) whats = everything_produced(run);
        for (const std::string& what : whats) {
            const fs::path file = DIR / (name + "." + what);
            const std::string now = produced(run, what);
            if (read_text(file) == now) continue;
            write_file(file, now);
            std::printf("blessed %s\n", file.c_str());
        }
        return;
    }
    ASSERT_FALSE(whats.empty()) << name << " has no expected files beside it; VANTOR_BLESS=1 "
                                << "writes them from a run, then keep the ones to compare";
    for (const std::string& what : whats) {
        const fs::path file = DIR / (name + "." + what);
        const std::string diff = vantor::testing::line_diff(read_text(file), produced(run, what));
        EXPECT_TRUE(diff.empty()) << file.string() << " (- expected, + this run; VANTOR_BLESS=1 "
                                  << "rewrites it if the change is intended):\n"
                                  << diff;
    }
}

// Test names are letters, digits and underscores: anything else in a file name becomes _.
std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::string(GOLDEN_PROGRAM) + "_" + info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(golden, Golden, ::testing::ValuesIn(scenario_names()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
