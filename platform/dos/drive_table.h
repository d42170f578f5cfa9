// The drive letters of the emulated PC and the host folders behind them.
#pragma once
#include <array>
#include <filesystem>
#include <map>
#include <string>

namespace vantor::dos {

inline constexpr int DRIVE_LETTERS = 26;
inline constexpr int DRIVE_C = 2;

struct DriveTable {
    std::array<std::filesystem::path, DRIVE_LETTERS> roots{};  // empty: no such drive
    int current = DRIVE_C;  // programs only ever see C: as the current drive
};

bool drive_mapped(const DriveTable& drives, int drive);
// What DOS answers as the number of logical drives: one past the highest letter in use.
int drive_count(const DriveTable& drives);

// The VANTOR_DRIVE_A .. VANTOR_DRIVE_Z variables of a host environment, by upper-case letter.
std::map<char, std::string> drive_variables(char* const* environment);

// C: is `cwd`; then the host variables; then the configured drives, which win because a script
// or configuration names them on purpose. Relative folders are taken from `cwd`.
DriveTable make_drive_table(const std::filesystem::path& cwd,
                            const std::map<char, std::string>& fromHost,
                            const std::map<char, std::string>& configured);

}  // namespace vantor::dos
