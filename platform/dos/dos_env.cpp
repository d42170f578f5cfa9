/*
 * Keeps the program's variables as "NAME=value" strings, filled once from the host's array and
 * then read, changed or exported as a pointer array for exec. Lookups and changes go through the
 * same case-blind name match and act on the first entry that fits.
 */
#include "dos/dos_env.h"

#include "dos/dos_names.h"

namespace vantor::dos {

namespace {

std::string_view name_of(const std::string& entry) {
    return std::string_view(entry).substr(0, entry.find('='));
}

}  // namespace

Environment environment_from(char* const* hostEnvironment) {
    Environment environment;
    for (char* const* entry = hostEnvironment; entry && *entry; ++entry) {
        std::string text(*entry);
        // Entries without a name or without "=" are dropped, so env_get can count on finding a "="
        // after the name: for "PATH=/bin" it skips 4 + 1 characters.
        if (text.find('=') == std::string::npos || text.front() == '=') continue;
        environment.entries.push_back(std::move(text));
    }
    return environment;
}

const char* env_get(const Environment& environment, std::string_view name) {
    for (const std::string& entry : environment.entries)
        if (same_name(name_of(entry), name)) return entry.c_str() + name_of(entry).size() + 1;
    return nullptr;
}

bool env_set(Environment& environment, std::string_view name, const char* value) {
    if (name.empty() || name.find('=') != std::string_view::npos) return false;
    for (auto it = environment.entries.begin(); it != environment.entries.end(); ++it) {
        if (!same_name(name_of(*it), name)) continue;
        if (!value) {
            environment.entries.erase(it);
        } else {
            *it = std::string(name_of(*it)) + "=" + value;
        }
        return true;
    }
    // Removing a variable that is not there changes nothing and still succeeds.
    if (value) environment.entries.push_back(std::string(name) + "=" + value);
    return true;
}

std::vector<char*> env_block(Environment& environment) {
    std::vector<char*> block;
    block.reserve(environment.entries.size() + 1);
    for (std::string& entry : environment.entries) block.push_back(entry.data());
    block.push_back(nullptr);
    return block;
}

}  // namespace vantor::dos
