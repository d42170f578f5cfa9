// The last screen: whether the VANTOR passed every test, then the clean-up end.
#include "api/console.h"
#include "cardtest.h"

namespace {
constexpr const char* SUPPORT_PHONE = "(800) 555-0147";
}  // namespace

// Reads testFailed, which test_uart_timer sets on failure and leaves alone on success, so a later
// pass there doesn't hide an earlier failure; call this after the tests.
void show_verdict() {
    new_screen();
    if (testFailed) {
        con_puts(
            "The VANTOR did not pass all tests!  This may be caused by interrupt or address\n");
        con_puts("conflicts.  Try changing your interrupt or address settings and run the\n");
        con_puts("diagnostic again.  If you are still experiencing problems, please contact the\n");
        // Needs con_printf because %s takes SUPPORT_PHONE; the fixed lines go through con_puts.
        con_printf("ARVELIN Tech Support hotline at %s.\n\n\n\n", SUPPORT_PHONE);
    } else {
        con_puts("\nThe VANTOR passes all tests!\n\n\n\n");
    }
    con_puts("Exiting diagnostics.\n\n\n");
    cleanup_end();
}
