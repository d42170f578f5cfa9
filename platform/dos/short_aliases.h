// Short names for host files whose names DOS could not hold ("LONGNAME9.REC", "a b.rec"), the
// way DOS file sharing gives them: up to six characters of the name, a tilde and a number,
// and the first three characters of the extension ("LONGNA~1.REC", "AB~1.REC"). A folder's
// aliases are handed out in the order of the host names the first time the folder is looked
// at, later names get the next free number, and an alias stays with its host name for as
// long as the program runs, so a listing and the open that follows it always agree. Names
// starting with a dot are the host's hidden files and get none.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::dos {

// The alias of the entry `hostName` of `folder`; empty when it fits 8.3 (it is listed under
// its own name) or gets none.
std::string short_alias(const std::filesystem::path& folder, const std::string& hostName);

// The host entry of `folder` whose alias is `name` (without regard to case), if any.
std::optional<std::string> aliased_entry(const std::filesystem::path& folder,
                                         std::string_view name);

// Forgets every folder's aliases (a new DOS session: the tests' fresh machines).
void forget_short_aliases();

// Pure: the alias with tail number `n` for `hostName` ("LONGNAME9.REC", 1 -> "LONGNA~1.REC");
// empty when the name cannot have one.
std::string alias_candidate(std::string_view hostName, int n);

}  // namespace vantor::dos
