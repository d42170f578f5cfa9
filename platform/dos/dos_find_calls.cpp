// INT 21h functions 4Eh and 4Fh: find first and find next.
#include <algorithm>
#include <cstring>

#include "api/dos.h"
#include "dos/dos_state.h"

using namespace vantor::dos;

namespace {

auto live_search(void* search) {
    auto& searches = dos_state().searches;
    return std::find_if(searches.begin(), searches.end(),
                        [&](const auto& s) { return s.get() == search; });
}

void end_search(DosFind* find) {
    auto& searches = dos_state().searches;
    const auto it = live_search(find->search);
    if (it != searches.end()) searches.erase(it);
    find->search = nullptr;
}

// Hands the next name out; the last one ends the search so nothing is left to free.
int deliver(DosFind* find) {
    const auto it = live_search(find->search);
    if (it == dos_state().searches.end()) {
        find->search = nullptr;
        return DOS_NO_MORE_FILES;
    }
    Search& search = **it;
    if (search.next >= search.entries.size()) {
        end_search(find);
        return DOS_NO_MORE_FILES;
    }
    const FoundEntry& entry = search.entries[search.next++];
    std::memset(find->name, 0, sizeof find->name);
    std::memcpy(find->name, entry.name.data(), std::min(entry.name.size(), sizeof find->name - 1));
    find->attribute = entry.attribute;
    find->size = entry.size;
    return DOS_OK;
}

}  // namespace

int dos_find_first(const char* pattern, std::uint8_t attributes, DosFind* find) {
    charge_dos_call();
    if (!find) return DOS_INVALID_DATA;
    // A new search in the same block replaces the one it held, as a new 4Eh overwrites the DTA.
    end_search(find);
    if (!pattern) return DOS_PATH_NOT_FOUND;
    SearchResult result;
    const int error = settle([&] {
        result = search_folder(dos_state().drives, pattern, attributes);
        return result.outcome;
    });
    if (error != DOS_OK) return error;
    auto search = std::make_unique<Search>();
    search->entries = std::move(result.entries);
    find->search = search.get();
    dos_state().searches.push_back(std::move(search));
    return deliver(find);
}

int dos_find_next(DosFind* find) {
    charge_dos_call();
    if (!find) return DOS_INVALID_DATA;
    return deliver(find);
}

void dos_find_close(DosFind* find) {
    charge_dos_call();
    if (find) end_search(find);
}
