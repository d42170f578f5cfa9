/*
 * Turns the text of a scenario into a Script: a machine configuration followed by events in time
 * order. parse_script cuts the text into lines and hands each to one Parser, which strips the
 * comment and sends the line to the machine or the timed statements. The Parser carries state from
 * line to line, so order matters: machine statements end at the first timed one, and times may not
 * go back. The first failure fills the caller's ScriptError with the line number and message, and
 * no Script is returned.
 */
#include "scenario/script.h"

#include <cctype>
#include <charconv>

#include "pc/keycodes.h"

namespace vantor {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits off the next blank-separated word.
std::string_view next_word(std::string_view& rest) {
    // Trims both ends, so trailing blanks are lost here as well. A blank rest gives an empty word,
    // which the callers' loops take as the end. Afterwards rest still begins with the blank that
    // ended the word; env and type rely on that.
    rest = trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// Drops a comment: a word that starts with '#' and everything after it.
std::string_view strip_comment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '#') continue;
        const bool wordStart = i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]));
        // A comment in a key statement therefore needs its text attached to the hash: "key a
        // #note" is cut, "key a # note" is not.
        const bool loneHash =
            i + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[i + 1]));
        // In a key statement a lone '#' is the key itself.
        if (wordStart && !(loneHash && line.substr(0, i).find(" key ") != std::string_view::npos))
            return line.substr(0, i);
    }
    return line;
}

// Accepts a number only if it fills the whole text and fits T. "12x" fails because from_chars
// stops at the x, and in base 16 a "0x" prefix fails the same way.
template <typename T>
std::optional<T> parse_number(std::string_view text, int base) {
    T value{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc{} || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The state kept across lines. The error is the caller's object and is written only by fail().
struct Parser {
    Script script;
    ScriptError& error;
    int line = 0;
    bool sawCard = false;
    bool sawTimed = false;
    Nanos lastTime = 0;

    // Returns false so that a check can report and leave in one statement.
    bool fail(std::string message) {
        error = {line, std::move(message)};
        return false;
    }

    // Branches that read single words fall through to the check for leftover text at the end.
    // Those that take the rest of the line as a value, and card, which reads all its words itself,
    // return early.
    bool machine_statement(std::string_view word, std::string_view rest) {
        if (sawTimed) return fail("machine statements must come before the timed ones");
        MachineConfig& c = script.config;
        if (word == "pic") {
            const auto kind = next_word(rest);
            if (kind == "dual")
                c.pic = PicLayout::dual;
            else if (kind == "single")
                c.pic = PicLayout::single;
            else
                return fail("pic takes dual or single");
        } else if (word == "video") {
            const auto kind = next_word(rest);
            if (kind == "color" || kind == "colour")
                c.monochrome = false;
            else if (kind == "mono")
                c.monochrome = true;
            else
                return fail("video takes color or mono");
        } else if (word == "card") {
            return card(rest);
        } else if (word == "irqnoise") {
            const auto irq = parse_number<int>(next_word(rest), 10);
            const auto every = next_word(rest);
            const auto ms = parse_milliseconds(next_word(rest));
            // A missing word arrives here as an empty one, so an incomplete statement fails the
            // same tests as a wrong one.
            if (!irq || *irq < 2 || *irq > 7 || every != "every" || !ms || *ms <= 0)
                return fail("irqnoise takes: irqnoise N every MS (N 2-7)");
            c.irqNoise.push_back({*irq, *ms});
        } else if (word == "cable") {
            c.cable = true;
        } else if (word == "syncbox") {
            // `syncbox FILE`: the box keeps its memory in FILE between runs.
            c.syncbox = true;
            // The rest of the line is the name, inner blanks included; with nothing after the word
            // it is empty.
            script.syncboxFile = std::string(trim(rest));
            return true;
        } else if (word == "synth") {
            // The built-in synthesizer renders MIDI OUT and the clicks into audio.wav.
            c.synth = true;
            c.synthSoundFont = std::string(trim(rest));
            return true;
        } else if (word == "drive") {
            const auto letter = next_word(rest);
            // Not split into words, so a directory may contain blanks.
            const auto dir = trim(rest);
            if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])) ||
                dir.empty())
                return fail("drive takes: drive L DIR");
            script.drives.emplace_back(
                static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0]))),
                std::string(dir));
            return true;
        } else if (word == "env") {
            const auto name = next_word(rest);
            if (name.empty()) return fail("env takes: env NAME VALUE");
            std::string_view value = rest;
            // Removes just the separator: "env A  b", with two blanks, gives the value " b".
            if (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
                value.remove_prefix(1);
            c.env.emplace_back(std::string(name), std::string(value));
            return true;
        } else if (word == "limit") {
            const auto ms = parse_milliseconds(next_word(rest));
            if (!ms || *ms <= 0) return fail("limit takes a time in milliseconds");
            c.limit = *ms;
        } else if (word == "mask") {
            const auto master = parse_number<unsigned>(next_word(rest), 16);
            if (!master || *master > 0xFF)
                return fail("mask takes the hexadecimal masks of ports 21 and A1");
            c.masterMask = static_cast<std::uint8_t>(*master);
            // The second mask is optional; without it slaveMask keeps the value it had.
            if (const auto slaveWord = next_word(rest); !slaveWord.empty()) {
                // 0x100 stands for a word that does not parse, so the range check below rejects
                // both cases.
                const unsigned slave = parse_number<unsigned>(slaveWord, 16).value_or(0x100);
                if (slave > 0xFF)
                    return fail("mask takes the hexadecimal masks of ports 21 and A1");
                c.slaveMask = static_cast<std::uint8_t>(slave);
            }
        } else {
            return fail("unknown statement '" + std::string(word) + "'");
        }
        if (!trim(rest).empty())
            return fail("unexpected '" + std::string(trim(rest)) + "' after " + std::string(word));
        return true;
    }

    bool card(std::string_view rest) {
        const auto port = parse_number<unsigned>(next_word(rest), 16);
        // A card takes two ports, so the highest base is 0xFFFE, which leaves 0xFFFF for the
        // second.
        if (!port || *port > 0xFFFE) return fail("card takes a hexadecimal port");
        CardConfig card;
        card.port = static_cast<std::uint16_t>(*port);
        card.irq = 0;  // a card statement without irq has no line
        // Options come in any order, and a repeated one overrides the earlier value.
        for (auto w = next_word(rest); !w.empty(); w = next_word(rest)) {
            if (w == "irq") {
                const auto n = parse_number<int>(next_word(rest), 10);
                if (!n || *n < 0 || *n > 7 || *n == 1) return fail("irq takes 2-7, or 0 for none");
                card.irq = *n;
            } else if (w == "version" || w == "revision") {
                const auto v = parse_number<unsigned>(next_word(rest), 16);
                if (!v || *v > 0xFF) return fail(std::string(w) + " takes a hexadecimal byte");
                (w == "version" ? card.version : card.revision) = static_cast<std::uint8_t>(*v);
            } else if (w == "mute") {
                card.answer = CardConfig::Answer::mute;
            } else if (w == "noanswer") {
                card.answer = CardConfig::Answer::noanswer;
            } else {
                return fail("unknown card word '" + std::string(w) + "'");
            }
        }
        // Done after the options have parsed and before the overlap check, so the new card is
        // compared with cards from the script and not with the default.
        if (!sawCard) script.config.cards.clear();  // the default VANTOR only when no card is given
        sawCard = true;
        for (const CardConfig& other : script.config.cards) {
            // Both ranges are two ports long: 330 and 331 collide, 330 and 332 do not.
            if (card.port < other.port + 2 && other.port < card.port + 2)
                return fail("two cards share a port");
        }
        script.config.cards.push_back(card);
        return true;
    }

    bool timed_statement(std::string_view rest) {
        const auto time = parse_milliseconds(next_word(rest));
        if (!time || *time < 0) return fail("at takes a time in milliseconds");
        // Equal times are allowed and keep their script order, so the events are sorted by time as
        // they are added.
        if (*time < lastTime) return fail("times must not decrease");
        lastTime = *time;
        sawTimed = true;
        ScriptEvent event;
        event.at = *time;
        event.line = line;
        const auto what = next_word(rest);
        if (what == "key") {
            // One event holds all the keys of the statement, in order.
            for (auto name = next_word(rest); !name.empty(); name = next_word(rest)) {
                const auto key = keys::by_name(name);
                if (!key) return fail("unknown key '" + std::string(name) + "'");
                event.keys.push_back(*key);
            }
            if (event.keys.empty()) return fail("key needs at least one key name");
        } else if (what == "type") {
            std::string_view text = rest;
            // One blank separates the word from the text; further ones are typed. An empty text is
            // accepted and gives an event without keys.
            if (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
                text.remove_prefix(1);
            for (char ch : text) {
                const auto key = keys::for_char(ch);
                if (!key) return fail("cannot type that character");
                event.keys.push_back(*key);
            }
        } else if (what == "midi" || what.substr(0, 5) == "midi@") {
            event.kind = ScriptEvent::Kind::midi;
            // "midi@330" has its port after the fifth character. Plain "midi" leaves event.port at
            // its initial value.
            if (what.size() > 5) {
                const auto port = parse_number<unsigned>(what.substr(5), 16);
                if (!port || *port > 0xFFFF) return fail("midi@ takes a hexadecimal port");
                event.port = static_cast<std::uint16_t>(*port);
            }
            for (auto hex = next_word(rest); !hex.empty(); hex = next_word(rest)) {
                const auto b = parse_number<unsigned>(hex, 16);
                if (!b || *b > 0xFF) return fail("midi takes hexadecimal bytes");
                event.bytes.push_back(static_cast<std::uint8_t>(*b));
            }
            if (event.bytes.empty()) return fail("midi needs at least one byte");
        } else if (what == "screen" || what == "stop") {
            event.kind = what == "screen" ? ScriptEvent::Kind::screen : ScriptEvent::Kind::stop;
            if (!trim(rest).empty()) return fail("unexpected words after " + std::string(what));
        } else {
            return fail("unknown timed statement '" + std::string(what) + "'");
        }
        script.events.push_back(std::move(event));
        return true;
    }

    // Looks ahead on copies of the view, because whether '#' starts a comment depends on the
    // statement's first words. For a timed statement that is the third word, after "at" and the
    // time.
    bool statement(std::string_view text) {
        // "type" and "env" take the rest of the line as it stands, comments included.
        std::string_view probe = text;
        const auto first = next_word(probe);
        std::string_view body = text;
        if (first == "at") {
            std::string_view afterTime = probe;
            next_word(afterTime);
            std::string_view p2 = afterTime;
            if (next_word(p2) != "type") body = strip_comment(text);
        } else if (first != "env") {
            body = strip_comment(text);
        }
        // Blank lines and lines with just a comment are valid and do nothing.
        if (trim(body).empty()) return true;
        std::string_view rest = body;
        const auto word = next_word(rest);
        if (word == "at") return timed_statement(rest);
        return machine_statement(word, rest);
    }
};

}  // namespace

// Works in integers, so no fraction is rounded: "1.5" gives 1,000,000 + 5 * 100,000 = 1,500,000
// ns. Digits are required before the dot, so ".5" is refused.
std::optional<Nanos> parse_milliseconds(std::string_view text) {
    const auto dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    // Unsigned: a time is never negative, and "-0" is no time either.
    const auto ms = parse_number<std::uint64_t>(whole, 10);
    // The limit keeps the product at 10^15 ns at most, well inside Nanos.
    if (!ms || *ms > 1'000'000'000) return std::nullopt;
    Nanos ns = static_cast<Nanos>(*ms) * NS_PER_MS;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        // Six digits reach down to 1 ns; a seventh would be multiplied by a scale of 0 and
        // silently lost.
        if (fraction.empty() || fraction.size() > 6) return std::nullopt;
        Nanos scale = NS_PER_MS / 10;
        for (char c : fraction) {
            if (c < '0' || c > '9') return std::nullopt;
            ns += (c - '0') * scale;
            scale /= 10;
        }
    }
    return ns;
}

std::optional<Script> parse_script(std::string_view text, ScriptError& error) {
    Parser parser{Script{}, error};
    std::size_t start = 0;
    // With <=, a text ending in a newline yields one more empty line, which statement() accepts;
    // end + 1 then passes the size and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++parser.line;
        std::string_view line = text.substr(start, end - start);
        // Takes off the carriage return of a CR LF line end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!parser.statement(line)) return std::nullopt;
        start = end + 1;
    }
    // A member is not moved implicitly on return, so without std::move the whole script would be
    // copied.
    return std::move(parser.script);
}

}  // namespace vantor
