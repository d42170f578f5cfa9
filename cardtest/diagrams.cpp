// The three wiring diagrams, drawn with the PC's line-drawing characters. They are written
// here as they look and turned into code page 437 bytes as they are printed.
#include <cstdint>

#include "api/console.h"
#include "cardtest.h"

namespace {
// Columns line up by character, not by byte: each drawing glyph takes several bytes in the source
// but prints as one.
const char* const LOOP_CABLE[] = {
    "    ┌────────────────┐┌──",
    "    │                │├┐",
    "    │                │├┘",
    "    │                │├─┐             IN",
    "    │                ││ └┐═══════════╣████|████╠═══════════╗",
    "    │                ││  │                                 ║",
    "    │            ┌─┐ ││ ┌┘═══════════╣████|████╠═══════════╝",
    "    └────────────┘ └─┘├─┘             OUT",
};

// The keyboard's MIDI OUT feeds the card's IN, and the card's OUT feeds the module. The prompt
// text must stay in the last row, because test_record_and_play follows this diagram with an empty
// prompt.
const char* const KEYBOARD_AND_MODULE[] = {
    "                                            ╔═════════════╗",
    "    ┌────────────────┐┌──                   ║            ▐█▌ MIDI OUT",
    "    │                │├┐                    ║  ┌─────────────────────┐",
    "    │                │├┘                    ║  ├─────────────────────┤",
    "    │                │├─┐       IN          ║  │ ┌╥╥┬╥╥╥┬╥╥┬╥╥╥┬╥╥┬╥┐│",
    "    │                ││ └┐═════╣████|████╠══╝  │░│║║│║║║│║║│║║║│║║│║││",
    "    │                ││  │                     └─┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┘",
    "    │            ┌─┐ ││ ┌┘═════╣████|████╠════════════════╗",
    "    └────────────┘ └─┘├─┘       OUT                      ▐█▌ MIDI IN",
    "                                                    ┌───────────┐",
    "                                                    │  ┌─────┐  │",
    "                                                    │  └─────┘  │",
    "                                                    │ o ▬ ▬ ▬ ▬ │",
    "Press any key to continue, ESC to abort.            └───────────┘",
};

// The outer cable runs from the keyboard's MIDI OUT to the card's IN, the inner one from the
// card's OUT back to the keyboard's MIDI IN.
const char* const KEYBOARD[] = {
    "    ┌────────────────┐┌──                   ╔══════════════════╗",
    "    │                │├┐                    ║ ╔══════════╗     ║",
    "    │                │├┘                    ║ ║ MIDI IN ▐█▌   ▐█▌ MIDI OUT",
    "    │                │├─┐       IN          ║ ║  ┌─────────────────────┐",
    "    │                ││ └┐═════╣████|████╠══╝ ║  ├─────────────────────┤",
    "    │                ││  │                    ║  │ ┌╥╥┬╥╥╥┬╥╥┬╥╥╥┬╥╥┬╥┐│",
    "    │            ┌─┐ ││ ┌┘═════╣████|████╠════╝  │░│║║│║║║│║║│║║║│║║│║││",
    "    └────────────┘ └─┘├─┘       OUT              └─┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┘",
};

// The glyphs the diagrams use and their code page 437 bytes; 0x16 is the small bar the
// sound module's buttons are drawn with.
struct Glyph {
    char32_t codePoint;
    std::uint8_t code;
};
// A glyph newly used in a diagram needs an entry here, or it prints as a question mark. The order
// of entries does not matter, since the lookup compares them one by one.
constexpr Glyph GLYPHS[] = {
    {U'─', 0xC4}, {U'│', 0xB3}, {U'┌', 0xDA}, {U'┐', 0xBF}, {U'└', 0xC0}, {U'┘', 0xD9},
    {U'├', 0xC3}, {U'┤', 0xB4}, {U'┬', 0xC2}, {U'┴', 0xC1}, {U'═', 0xCD}, {U'║', 0xBA},
    {U'╔', 0xC9}, {U'╗', 0xBB}, {U'╝', 0xBC}, {U'╠', 0xCC}, {U'╣', 0xB9}, {U'╥', 0xD2},
    {U'█', 0xDB}, {U'▌', 0xDD}, {U'▐', 0xDE}, {U'░', 0xB0}, {U'▬', 0x16},
};

std::uint8_t cp437_code(char32_t codePoint) {
    // ASCII has the same codes in both character sets, so letters, spaces and digits skip the
    // table.
    if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
    for (const Glyph& glyph : GLYPHS)
        if (glyph.codePoint == codePoint) return glyph.code;
    return '?';
}

// Decodes the UTF-8 of one line (only the well-formed sequences written above occur).
void print_line(const char* line) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and defeat the
    // comparisons below.
    const auto* p = reinterpret_cast<const unsigned char*>(line);
    while (*p != 0) {
        char32_t codePoint = *p;
        int more = 0;
        // The lead byte tells how many bytes follow. The tests run from the highest range down
        // because 0xE2, for instance, would also pass the 0xC0 test. For the horizontal bar, E2 94
        // 80, the lead leaves 2 with two more to come.
        if (*p >= 0xF0) {
            codePoint = *p & 0x07;
            more = 3;
        } else if (*p >= 0xE0) {
            codePoint = *p & 0x0F;
            more = 2;
        } else if (*p >= 0xC0) {
            codePoint = *p & 0x1F;
            more = 1;
        }
        ++p;
        // Each following byte adds six bits: 2 becomes 0x94, then 0x2500, which the table maps to
        // 0xC4. The terminating zero is not a continuation byte, so a sequence cut short cannot
        // carry p past the end of the line.
        for (; more > 0 && (*p & 0xC0) == 0x80; --more, ++p)
            codePoint = (codePoint << 6) | (*p & 0x3F);
        con_putc(cp437_code(codePoint));
    }
    con_putc('\n');
}

// N is deduced from the array, so rows can be added to a diagram without keeping a count anywhere.
template <std::size_t N>
void print_diagram(const char* const (&lines)[N]) {
    for (const char* line : lines) print_line(line);
}
}  // namespace

void print_loop_cable_diagram() {
    print_diagram(LOOP_CABLE);
    // Leaves two blank lines before the prompt that test_continuity prints next.
    con_puts("\n\n");
}

void print_keyboard_and_module_diagram() { print_diagram(KEYBOARD_AND_MODULE); }

void print_keyboard_diagram() { print_diagram(KEYBOARD); }
