// The C library's console as the teletype programs use it: formatted text, single keys,
// millisecond delays. Output goes to standard output; on a terminal \n is a new line and \r,
// \b and clear-screen work; when standard output is not a terminal it is plain text.
#pragma once
#include <cstdarg>

int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int con_vprintf(const char* format, va_list args);
void con_putc(int character);     // code page 437 byte; shown as UTF-8
void con_puts(const char* text);  // no newline appended
void con_clear_screen();
bool con_kbhit();
int con_getch();   // waits; no echo; an extended key gives 0 and then its scan code
int con_getche();  // as con_getch, echoing the character
void con_delay_ms(unsigned milliseconds);
