/*
 * Turns environment variables into machine settings, or into one line of text saying why they will
 * not do. The three checks share a pattern: stop at the first fault, put the message in `error`
 * and return false, leaving the printing to the caller. The search for unknown names never fails;
 * it gathers a line per stray name. No state is kept between calls. The drive check and the
 * unknown-name search divide the names by one prefix, so both must run for every VANTOR_ name to
 * be looked at.
 */
#include "boot/machine_settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <system_error>

namespace vantor {
namespace {

namespace fs = std::filesystem;

// Names starting with this are judged by check_drive_settings and skipped by
// unknown_setting_warnings, so a bad drive letter gives an error and not a warning as well.
constexpr std::string_view DRIVE_PREFIX = "VANTOR_DRIVE_";

// Folds only ASCII A-Z, so the result does not depend on the locale. The length test comes first
// because the loop indexes both views with the same i.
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

// Works on a copy that replaces `config` only at the end, so a refused value leaves the caller's
// configuration untouched. A variable that is unset or empty keeps what `config` held on entry.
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
    // Only the presence of a non-empty value counts here; what it names is not examined. Without
    // the cable the variable is left alone.
    if (const char* in = env("VANTOR_MIDI_IN"); result.cable && in && *in) {
        error = "VANTOR_MIDI_IN cannot be used with VANTOR_CABLE: the loop cable takes the card's "
                "MIDI IN";
        return false;
    }
    config = result;
    return true;
}

bool check_drive_settings(char* const* environment, std::string& error) {
    // The array ends with a null pointer, as environ does; a null array counts as empty.
    for (char* const* entry = environment; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        if (text.substr(0, DRIVE_PREFIX.size()) != DRIVE_PREFIX) continue;
        // The first '=' splits the entry, so a folder name may itself contain '='.
        // VANTOR_DRIVE_D=/games gives the name VANTOR_DRIVE_D, the letter D and the folder /games.
        // With no '=' the whole entry is the name and the folder comes out empty, which is refused
        // below.
        const std::size_t equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        const std::string_view letter = name.substr(DRIVE_PREFIX.size());
        // The size test must come first: for VANTOR_DRIVE_=x the letter is empty and letter[0]
        // would be out of range.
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
        // Follows symbolic links, so a link to a folder passes. The error_code form reports a
        // failed lookup through `ec` instead of throwing, and its text ends up in the message.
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

namespace {

// Every VANTOR_ name something of the suite reads: the programs' settings (the README's table),
// the scripted machine's, and those of the build, test and bench commands, which the same
// shell may have set.
constexpr std::string_view KNOWN_SETTINGS[] = {
    "VANTOR_MIDI",
    "VANTOR_MIDI_IN",
    "VANTOR_MIDI_OUT",
    "VANTOR_METRONOME",
    "VANTOR_METRONOME_NOTES",
    "VANTOR_SYNTH",
    "VANTOR_SOUNDFONT",
    "VANTOR_AUDIO_FILE",
    "VANTOR_VIDEO",
    "VANTOR_PIC",
    "VANTOR_CABLE",
    "VANTOR_SYNCBOX",
    "VANTOR_SYNCBOX_FILE",
    "VANTOR_SCRIPT",
    "VANTOR_TRACE",
    "VANTOR_JOBS",
    "VANTOR_BUILD_DIR",
    "VANTOR_FUZZ",
    "VANTOR_FUZZ_BUILD_DIR",
    "VANTOR_SANITIZE",
    "VANTOR_SANITIZE_BUILD_DIR",
    "VANTOR_KEEP_RUNS",
    "VANTOR_KEEP_DUMP",
    "VANTOR_BLESS",
    "VANTOR_BIN_DIR",
    "VANTOR_FUZZERS",
    "VANTOR_FUZZ_SECONDS",
    "VANTOR_SHOW_TIMES",
    "VANTOR_BENCH_DEBUG",
    "VANTOR_GUEST_CPUS",
    "VANTOR_GUEST_MEMORY",
    "VANTOR_GUEST_TIMEOUT",
};

// Edits (insert, delete, change a character) from a to b, case counted as no difference.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Levenshtein distance in a single row: after round i, row[j] is the cost of turning the first
    // i characters of a into the first j of b. Before the first round that is j insertions.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous round's row[j - 1], which the inner loop has already overwritten by
        // the time it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The cast matters: toupper is undefined for negative values, which a plain char above
            // 127 can be.
            const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                              std::toupper(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> unknown_setting_warnings(char* const* environment) {
    constexpr std::string_view PREFIX = "VANTOR_";
    std::vector<std::string> warnings;
    for (char* const* entry = environment; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        const std::string_view name = text.substr(0, text.find('='));
        // Drive letters are checked on their own (check_drive_settings).
        if (name.substr(0, PREFIX.size()) != PREFIX ||
            name.substr(0, DRIVE_PREFIX.size()) == DRIVE_PREFIX)
            continue;
        // This match is exact in case, while edit_distance ignores case: VANTOR_cable is reported
        // as unknown and, at distance 0, gets VANTOR_CABLE suggested.
        if (std::find(std::begin(KNOWN_SETTINGS), std::end(KNOWN_SETTINGS), name) !=
            std::end(KNOWN_SETTINGS))
            continue;
        std::string_view closest;
        std::size_t best = 3;  // more edits than this is no likely misspelling
        for (const std::string_view setting : KNOWN_SETTINGS) {
            // Strictly less, so at most two edits qualify and the earlier table entry wins a tie.
            // VANTOR_CABEL is two changes from VANTOR_CABLE (E to L, L to E) and so gets the
            // suggestion.
            if (const std::size_t d = edit_distance(name, setting); d < best) {
                best = d;
                closest = setting;
            }
        }
        std::string line = std::string(name) + " is no setting of the suite and does nothing";
        if (!closest.empty()) line += " (" + std::string(closest) + "?)";
        warnings.push_back(line);
    }
    return warnings;
}

// Looks the path up without opening it; build_scripted opens the file afterwards and reports a
// failure there itself. A folder is tested first because it exists too and would pass the second
// test.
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
