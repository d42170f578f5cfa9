// A fresh host folder for one test, removed with everything in it afterwards.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vantor::dos::testing {

// Owns its folder from construction to destruction; the names given to its methods are relative to
// that folder.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantor-dos-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code error;
        // A test may have taken rights away from the folder, so they are restored before removal.
        // The error_code forms keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(path_, error);
    }
    // A copy would remove the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Writes `content` to the relative path `name`, creating folders on the way.
    void file(const std::string& name, const std::string& content = "") const {
        const std::filesystem::path target = path_ / name;
        std::filesystem::create_directories(target.parent_path());
        // The unnamed stream closes at the end of this statement, so the content is written out
        // before the method returns.
        std::ofstream(target, std::ios::binary) << content;
    }
    void folder(const std::string& name) const {
        std::filesystem::create_directories(path_ / name);
    }
    // A file that cannot be opened reads as an empty string.
    [[nodiscard]] std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    [[nodiscard]] bool has(const std::string& name) const {
        return std::filesystem::exists(path_ / name);
    }

private:
    std::filesystem::path path_;
};

}  // namespace vantor::dos::testing
