// The program's environment block: DOS's copy, apart from the host's, which the program reads
// and changes and which a program it runs inherits.
#pragma once
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::dos {

struct Environment {
    // "NAME=value", in the order they were set. A list, so that setting one variable never
    // moves another's text: a value a program got from env_get stays where it is.
    std::list<std::string> entries;
};

Environment environment_from(char* const* hostEnvironment);
// Names are matched without regard to case, as DOS's own lookups do; the value is what
// follows the first "=". The pointer stays good until that variable is set again.
const char* env_get(const Environment& environment, std::string_view name);
// A null `value` removes the variable. Setting an existing one keeps its spelling of the name
// (so "path" changes PATH). False for a name DOS cannot hold (empty, or with "=" in it).
bool env_set(Environment& environment, std::string_view name, const char* value);
// A null-terminated array for exec, pointing into `environment`.
std::vector<char*> env_block(Environment& environment);

}  // namespace vantor::dos
