// The settings of a real run, from the environment, checked before anything starts: a value
// that makes no sense is one line for the user and the program does not start, rather than a
// machine that quietly differs from what was asked for.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "machine/machine_config.h"

namespace vantor {

using SettingLookup = std::function<const char*(const char* name)>;

// VANTOR_VIDEO (colour | mono), VANTOR_PIC (dual | single), VANTOR_CABLE and VANTOR_SYNCBOX
// (1 | 0, yes | no, on | off, true | false), words in any case. False with a one-line `error`.
bool read_machine_settings(const SettingLookup& env, MachineConfig& config, std::string& error);

// Every VANTOR_DRIVE_<letter> of `environment` names an existing folder under a letter A-Z.
// Relative folders are taken from the current folder. False with a one-line `error`.
bool check_drive_settings(char* const* environment, std::string& error);

// The VANTOR_ names of `environment` that no part of the suite reads (a misspelt setting,
// VANTOR_CABEL=1, is otherwise silently without effect): a line for each, with the setting it
// most likely meant when one is close. Nothing stops for them.
std::vector<std::string> unknown_setting_warnings(char* const* environment);

// VANTOR_SCRIPT names a file that can be read. False with a one-line `error`.
bool check_script_setting(const char* path, std::string& error);

}  // namespace vantor
