// The scenario script parser on any text: either an error that names a line of the text, with
// every line before it a valid script, or a script whose events are timed statements of the
// text in order, at the times their lines give, never decreasing, on a machine it can build.
#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/script.h"

using namespace vantor;

namespace {

[[noreturn]] void fail(const char* what, int line) {
    std::fprintf(stderr, "script parser: %s (line %d)\n", what, line);
    abort();
}

// Cuts at each '\n' and keeps the empty pieces, so a piece's index plus one is its line number:
// "a\n\nb\n" gives "a", "", "b" and a last "". Even an empty text has one line. The pieces are
// views into the text and last only as long as it does.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                         : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Blanks at the end of a line leave i at start, so no empty word is added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Times are written as decimal milliseconds: digits, and a fraction after a point.
bool plain_decimal(std::string_view word) {
    // Without a point, dot is npos and whole is the entire word. "12.5" splits into "12" and "5";
    // "5." and ".5" fail on an empty part, "1.2.3" on the point left in "2.3", and "-1" on its
    // sign.
    const std::size_t dot = word.find('.');
    const std::string_view whole = word.substr(0, dot);
    auto digits = [](std::string_view part) {
        if (part.empty()) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        return true;
    };
    return digits(whole) && (dot == std::string_view::npos || digits(word.substr(dot + 1)));
}

void check_machine(const MachineConfig& c) {
    if (c.cards.empty()) fail("a machine without a card", 0);
    for (std::size_t i = 0; i < c.cards.size(); ++i) {
        const CardConfig& card = c.cards[i];
        if (card.irq < 0 || card.irq == 1 || card.irq > 7)
            fail("card on a line the bus does not have", 0);
        if (card.port > 0xFFFE) fail("card's ports past the top of the port space", 0);
        // Each card takes two ports, its base and the next. Bases 0x330 and 0x331 collide, since
        // 0x331 < 0x332 and 0x330 < 0x333; 0x330 and 0x332 do not.
        for (std::size_t k = 0; k < i; ++k)
            if (card.port < c.cards[k].port + 2 && c.cards[k].port < card.port + 2)
                fail("two cards share a port", 0);
    }
    for (const IrqNoiseConfig& noise : c.irqNoise)
        if (noise.irq < 2 || noise.irq > 7 || noise.every <= 0)
            fail("interrupt noise that cannot run", 0);
    if (c.limit <= 0) fail("a limit that ends the run before it starts", 0);
}

void check_script(const Script& script, const std::vector<std::string_view>& lines) {
    check_machine(script.config);
    Nanos last = 0;
    int lastLine = 0;
    for (const ScriptEvent& e : script.events) {
        // The comparison is strict, so a line gives at most one event. With lastLine starting at 0
        // it also keeps e.line at 1 or more, which the index e.line - 1 below relies on.
        if (e.line <= lastLine || e.line > static_cast<int>(lines.size()))
            fail("events out of line order", e.line);
        lastLine = e.line;
        // Equal times pass; only a step back fails.
        if (e.at < last) fail("time decreases", e.line);
        last = e.at;
        const auto words = words_of(lines[static_cast<std::size_t>(e.line - 1)]);
        if (words.size() < 3 || words[0] != "at")
            fail("an event from a line that is no timed statement", e.line);
        if (!plain_decimal(words[1])) fail("a time that is not a decimal number was taken", e.line);
        if (parse_milliseconds(words[1]) != e.at) fail("event time is not its line's", e.line);
        if (e.kind == ScriptEvent::Kind::midi && e.bytes.empty())
            fail("midi event without bytes", e.line);
        for (std::uint16_t key : e.keys)
            if (key == 0) fail("a key word no key gives", e.line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = lines_of(text);
    ScriptError error;
    const auto script = parse_script(text, error);
    if (script) {
        check_script(*script, lines);
        return 0;
    }
    // This must come before the search for the cut below, which counts on a newline ending every
    // line before the error.
    if (error.line < 1 || error.line > static_cast<int>(lines.size()))
        fail("error outside the text", error.line);
    if (error.message.empty()) fail("error without a message", error.line);
    // The error is at the first line that is wrong: the lines before it make a valid script.
    std::size_t cut = 0;
    for (int l = 1; l < error.line; ++l) cut = text.find('\n', cut) + 1;
    ScriptError before;
    const auto prefix = parse_script(text.substr(0, cut), before);
    if (!prefix) fail("the lines before the error do not parse", before.line);
    // The prefix starts where the text does, so its line numbers fit the full list of lines.
    check_script(*prefix, lines);
    return 0;
}
