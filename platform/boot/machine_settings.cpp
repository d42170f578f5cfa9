#include "boot/machine_settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

namespace vantor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view DRIVE_PREFIX = "VANTOR_DRIVE_";

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool one_of(std::string_view value, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
        if (same_word(value, word)) return true;
    return false;
}

std::string in_quotes(std::string_view value) { return "\"" + std::string(value) + "\""; }

}  // namespace

bool read_machine_settings(const SettingLookup& env, MachineConfig& config, std::string& error) {
    MachineConfig result = config;
    if (const char* video = env("VANTOR_VIDEO"); video && *video) {
        if (one_of(video, {"mono", "monochrome"}))
            result.monochrome = true;
        else if (one_of(video, {"colour", "color"}))
            result.monochrome = false;
        else {
            error = "VANTOR_VIDEO must be colour or mono, not " + in_quotes(video);
            return false;
        }
    }
    if (const char* pic = env("VANTOR_PIC"); pic && *pic) {
        if (one_of(pic, {"single"}))
            result.pic = PicLayout::single;
        else if (one_of(pic, {"dual"}))
            result.pic = PicLayout::dual;
        else {
            error = "VANTOR_PIC must be dual or single, not " + in_quotes(pic);
            return false;
        }
    }
    if (const char* cable = env("VANTOR_CABLE"); cable && *cable) {
        if (one_of(cable, {"1", "yes", "on", "true"}))
            result.cable = true;
        else if (one_of(cable, {"0", "no", "off", "false"}))
            result.cable = false;
        else {
            error = "VANTOR_CABLE must be 1 (a loop cable) or 0 (none), not " + in_quotes(cable);
            return false;
        }
    }
    if (const char* box = env("VANTOR_SYNCBOX"); box && *box) {
        if (one_of(box, {"1", "yes", "on", "true"}))
            result.syncbox = true;
        else if (one_of(box, {"0", "no", "off", "false"}))
            result.syncbox = false;
        else {
            error = "VANTOR_SYNCBOX must be 1 (the sync box on the card's jacks) or 0, not " +
                    in_quotes(box);
            return false;
        }
    }
    // The loop cable takes the card's MIDI IN; another source there would put its bytes in
    // among the cable's in mid-message, as two cables on one jack would.
    if (result.cable && result.syncbox) {
        error = "VANTOR_CABLE and VANTOR_SYNCBOX cannot both be set: the loop cable and the sync "
                "box would both be at the card's MIDI IN";
        return false;
    }
    if (const char* in = env("VANTOR_MIDI_IN"); result.cable && in && *in) {
        error = "VANTOR_MIDI_IN cannot be used with VANTOR_CABLE: the loop cable takes the card's "
                "MIDI IN";
        return false;
    }
    config = result;
    return true;
}

bool check_drive_settings(char* const* environment, std::string& error) {
    for (char* const* entry = environment; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        if (text.substr(0, DRIVE_PREFIX.size()) != DRIVE_PREFIX) continue;
        const std::size_t equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        const std::string_view letter = name.substr(DRIVE_PREFIX.size());
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
            error = std::string(name) + ": a drive is a letter A to Z in upper case (" +
                    std::string(DRIVE_PREFIX) + "D=FOLDER)";
            return false;
        }
        const std::string folder(equals == std::string_view::npos ? "" : text.substr(equals + 1));
        if (folder.empty()) {
            error = std::string(name) + " names no folder";
            return false;
        }
        std::error_code ec;
        const fs::file_status status = fs::status(folder, ec);
        if (!fs::is_directory(status)) {
            error =
                std::string(name) + ": " + in_quotes(folder) +
                (fs::exists(status) ? " is not a folder" : " is not there (" + ec.message() + ")");
            return false;
        }
    }
    return true;
}

bool check_script_setting(const char* path, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        error = "the script " + in_quotes(path) + " is a folder, not a script file";
        return false;
    }
    if (!fs::exists(status)) {
        error = "cannot read the script " + in_quotes(path) + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace vantor
