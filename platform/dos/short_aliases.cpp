#include "dos/short_aliases.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "dos/dos_names.h"

namespace vantor::dos {

namespace {

struct FolderAliases {
    std::map<std::string, std::string> byHost;   // host name -> alias
    std::map<std::string, std::string> byAlias;  // alias -> host name
};

std::map<std::string, FolderAliases>& all_folders() {
    static std::map<std::string, FolderAliases> folders;
    return folders;
}

// The characters an alias takes from a host name: DOS's own, upper case; blanks and dots
// are left out, anything else DOS refuses becomes an underscore.
std::string alias_chars(std::string_view text, std::size_t limit) {
    std::string out;
    for (char c : text) {
        if (out.size() == limit) break;
        if (c == ' ' || c == '.') continue;
        out += valid_name_char(c) ? dos_upper(std::string_view(&c, 1))[0] : '_';
    }
    return out;
}

bool wants_alias(std::string_view hostName) {
    return !hostName.empty() && hostName[0] != '.' && short_name(hostName).empty();
}

// Brings the folder's table up to date with what is in it now: new long names get the next
// free numbers, in host-name order; nothing already handed out changes.
FolderAliases& refresh(const std::filesystem::path& folder) {
    FolderAliases& aliases = all_folders()[folder.lexically_normal().string()];
    std::set<std::string> shortNames;
    std::vector<std::string> fresh;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string host = entry.path().filename().string();
        if (wants_alias(host)) {
            if (!aliases.byHost.count(host)) fresh.push_back(host);
        } else if (const std::string name = short_name(host); !name.empty()) {
            shortNames.insert(name);
        }
    }
    std::sort(fresh.begin(), fresh.end());
    for (const std::string& host : fresh) {
        for (int n = 1; n < 1000000; ++n) {
            const std::string candidate = alias_candidate(host, n);
            if (candidate.empty()) break;
            if (shortNames.count(candidate) || aliases.byAlias.count(candidate)) continue;
            aliases.byHost[host] = candidate;
            aliases.byAlias[candidate] = host;
            break;
        }
    }
    return aliases;
}

}  // namespace

std::string alias_candidate(std::string_view hostName, int n) {
    if (n < 1) return {};
    const std::size_t dot = hostName.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    const std::string tail = "~" + std::to_string(n);
    if (tail.size() > 7) return {};
    // Six characters of the name with "~1" to "~9", fewer as the number grows.
    const std::string base = alias_chars(hasExtension ? hostName.substr(0, dot) : hostName,
                                         std::min<std::size_t>(6, 8 - tail.size()));
    if (base.empty()) return {};
    const std::string extension = hasExtension ? alias_chars(hostName.substr(dot + 1), 3) : "";
    return base + tail + (extension.empty() ? "" : "." + extension);
}

std::string short_alias(const std::filesystem::path& folder, const std::string& hostName) {
    if (!wants_alias(hostName)) return {};
    FolderAliases& aliases = refresh(folder);
    const auto found = aliases.byHost.find(hostName);
    return found == aliases.byHost.end() ? std::string{} : found->second;
}

std::optional<std::string> aliased_entry(const std::filesystem::path& folder,
                                         std::string_view name) {
    if (name.find('~') == std::string_view::npos) return std::nullopt;
    FolderAliases& aliases = refresh(folder);
    const auto found = aliases.byAlias.find(dos_upper(name));
    if (found == aliases.byAlias.end()) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder / found->second, error)))
        return std::nullopt;  // the file it stood for is gone; the alias waits for it
    return found->second;
}

void forget_short_aliases() { all_folders().clear(); }

}  // namespace vantor::dos
