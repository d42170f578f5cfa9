// DOS paths as a user types them (file-name questions, the Path command) through the path
// mapping and the name rules: nothing may crash, no path may lead out of its drive's folder,
// and every name DOS would store must be one a search can list again.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "api/dos.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"

namespace {

vantor::dos::DriveTable gDrives;
std::filesystem::path gRoot;

void remove_fixture() {
    std::error_code error;
    std::filesystem::remove_all(gRoot, error);
}

bool inside(const std::filesystem::path& folder, const std::filesystem::path& root) {
    const std::string f = folder.lexically_normal().string();
    const std::string r = root.lexically_normal().string();
    return f.compare(0, r.size(), r) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantor-dos-fuzz-XXXXXX").string();
    gRoot = ::mkdtemp(pattern.data());
    std::atexit(&remove_fixture);
    const std::filesystem::path& root = gRoot;
    std::filesystem::create_directories(root / "c" / "SONGS" / "Inner");
    std::filesystem::create_directories(root / "d");
    std::ofstream(root / "c" / "SONG.REC") << "x";
    std::ofstream(root / "c" / "SONGS" / "ballad.rec") << "x";
    std::ofstream(root / "outside.rec") << "x";  // next to the drives: never to be reached
    gDrives.roots[vantor::dos::DRIVE_C] = root / "c";
    gDrives.roots[3] = root / "d";
    gDrives.roots[0] = root / "missing";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vantor::dos::HostLookup lookup = vantor::dos::map_dos_path(gDrives, text);
    if (lookup.error == DOS_OK) {
        const auto& root = gDrives.roots[static_cast<std::size_t>(lookup.drive)];
        if (!inside(lookup.folder, root)) {
            std::fprintf(stderr, "left the drive: %s\n", lookup.folder.c_str());
            abort();
        }
        if (lookup.hostName && lookup.hostName->find('/') != std::string::npos) abort();
    }
    const std::string stored = vantor::dos::stored_name(text);
    if (!stored.empty() && vantor::dos::short_name(stored) != stored) abort();
    if (!stored.empty() && !vantor::dos::name_matches("*.*", stored)) abort();
    (void)vantor::dos::name_matches(text, "SONG.REC");
    return 0;
}
