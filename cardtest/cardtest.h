// cardtest: the VANTOR card's diagnostics. One straight sequence of teletype screens: the
// introduction, the interrupts in use, the search for cards, then the five test steps and the
// verdict. These are the program's shared state and its steps, one file each.
#pragma once
#include <cstdint>

// ---- state shared by the steps ------------------------------------------------------------------
extern std::uint16_t cardAddress;  // the VANTOR with a working interrupt; 0 until found
extern int cardIrq;                // the interrupt its probe found
extern std::uint16_t
    libraryPort;         // where the driver library last pointed (the clean-up end uses it)
extern bool testFailed;  // set by any test that fails; read by the verdict

// ---- screens and keys (screen.cpp) ----------------------------------------------------------------
inline constexpr int KEY_ESC = 0x1B;
void print_title();
void new_screen();               // clears the screen and prints the title
void prompt(const char* text);   // continue prompt: ESC ends with the clean-up
bool ask(const char* question);  // yes/no with echo: y or Y is yes
void erase_prompt_line();
bool key_ready();
int read_key();  // one key without echo; an extended key counts once

// ---- card access outside the library (card_io.cpp) --------------------------------------------
std::uint8_t read_port(std::uint16_t port);  // with interrupts off for the single read
bool has_second_pic();
void drain_card();  // the card's waiting bytes, then the ring

// ---- ways out (ending.cpp); both exit with status 0 --------------------------------------------
[[noreturn]] void quick_end();
[[noreturn]] void cleanup_end();

// ---- the first half: finding the card (detect.cpp) ---------------------------------------------
void print_irq_report();
bool probe(std::uint16_t base);  // is this the VANTOR with a working interrupt?
void search_cards();
// The library on the card found, for the tests; false when it no longer answers on the line
// its probe found (the tests would fail for a reason they do not name).
bool take_card();

// ---- the wiring diagrams (diagrams.cpp) ---------------------------------------------------------
void print_loop_cable_diagram();
void print_keyboard_and_module_diagram();  // its last line carries the continue prompt text
void print_keyboard_diagram();

// ---- the test steps ----------------------------------------------------------------------------
void test_continuity();            // continuity.cpp
void test_metronome();             // metronome.cpp
void test_uart_timer();            // uart_timer.cpp
void warn_extra_interrupts();      // uart_timer.cpp
void test_record_and_play();       // record_play.cpp
[[noreturn]] void show_verdict();  // verdict.cpp
