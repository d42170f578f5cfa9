// cardtest [address]: the VANTOR card's diagnostics. Finds the card (or tests the one address
// given in hexadecimal), then leads the user through the tests, one screen each.
#include <cstdint>

#include "api/console.h"
#include "api/program.h"
#include "card_kinds.h"
#include "cardtest.h"
#include "mpudrv/mpudrv.h"

namespace {
void print_introduction() {
    con_puts("This is the ARVELIN diagnostic utility for the VANTOR MIDI interface card.  It\n");
    con_puts("will automatically detect the address and interrupt your card is set at, test\n");
    con_puts("the MIDI OUT and MIDI IN continuity, test the metronome out, and test the UART\n");
    con_puts("mode timer.  The diagnostics will also test if you have other MPU-401\n");
    con_puts("compatable cards in your system and will determine the manufacturer before\n");
    con_puts("testing the VANTOR.\n\n");
    con_puts("To force the program to use a specific address, type in the address on the\n");
    con_puts("command line like this:\n\n");
    con_puts("cardtest 330\n\n\n");
    constexpr const char* STARS =
        "*******************************************************************************\n";
    con_puts(STARS);
    con_puts("*    Please run this program before running any other MIDI programs after     *\n");
    con_puts("*    turning on your computer.  Otherwise, you may get inaccurate address     *\n");
    con_puts("*    and interrupt information.                                               *\n");
    con_puts(STARS);
}

// Ends through cleanup_end because take_card has already called mpu_init by this point. The
// interrupt printed is the one the probe found, not what the second attempt returned.
[[noreturn]] void say_line_lost() {
    con_printf("\nThe VANTOR card at address %X did not answer on interrupt %d again.\n",
               cardAddress, cardIrq);
    con_puts("\nPlease check the switch settings on your interface card and run the diagnostics\n");
    con_puts("again.\n\n\n\nExiting diagnostics");
    cleanup_end();
}

// Does not return, so the code after a call can rely on a card having been found. The quick end is
// enough here: probe calls mpu_exit itself whenever mpu_init gave it an interrupt result of 0 or
// more.
void say_not_found() {
    con_puts("\n\nNo ARVELIN VANTOR card found.  Exiting diagnostics.\n\n\n");
    quick_end();
}
}  // namespace

int dos_main(int argc, char* argv[]) {
    con_clear_screen();
    if (argc > 1) cardAddress = parse_address(argv[1]);

    print_title();
    print_introduction();
    con_puts("\n\nPress any key to continue, ESC to abort.");
    // The key is read directly instead of through prompt, whose ESC runs the clean-up and sends
    // card commands; no card has been looked for yet.
    if (read_key() == KEY_ESC) {
        con_clear_screen();
        quick_end();
    }

    new_screen();
    // Reads the masks before the first mpu_init call of the run.
    print_irq_report();
    if (cardAddress != 0) {
        con_printf("Testing for VANTOR card at address %X.\n\n", cardAddress);
        // From here on a nonzero cardAddress means a VANTOR with a working interrupt, so the
        // user's value is moved aside and only probe may set it again.
        std::uint16_t given = cardAddress;
        cardAddress = 0;
        if (!probe(given)) say_not_found();
    } else {
        con_puts("Locating available MPU-401 cards:           \n\n");
        search_cards();
        // The search returns no result, so the address is the test. If cards at 0x220 and 0x330
        // both qualify, the later one, 0x330, is kept.
        if (cardAddress == 0) say_not_found();
    }
    // probe closed the library again, so it must be reopened before the tests. This also points
    // libraryPort back at the VANTOR, which the search may have left at another card, before the
    // next prompt offers ESC and its clean-up.
    if (!take_card()) say_line_lost();
    prompt("\n\nPress any key to continue, ESC to abort.");

    test_continuity();
    test_metronome();
    test_uart_timer();
    warn_extra_interrupts();
    test_record_and_play();
    // Comes last because it reads testFailed, and it does not return, so dos_main needs no return
    // value.
    show_verdict();
}
