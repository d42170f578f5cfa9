// The link to the sync box: the card in UART mode through mpudrv, a one-byte look-ahead over
// its receive ring, the four stored messages sent byte by byte, and the dump exchange that
// fetches the box's tempo map. Waits are counted in BIOS ticks (about 18.2 a second).
//
// The link shows its progress and failures through the screens' message boxes, which it
// reaches through the LinkUi table below: the program's frame fills it in once at start
// (set_link_ui), before open_midi_link. An entry left nullptr shows nothing.
#pragma once
#include <cstdint>

// About one second: how long a sent message is given before the menu takes keys again.
inline constexpr std::uint32_t SEND_SETTLE_TICKS = 18;
// A dump that has not ended more than 60 ticks (about 3.3 seconds) after listening began has
// timed out; the whole reply must arrive within that time.
inline constexpr std::uint32_t DUMP_TIMEOUT_TICKS = 60;

// The menu identifiers whose handlers live here (the menu tree uses the same numbers).
enum LinkItem : int {
    ITEM_SEND_MAP = 31,
    ITEM_GET_MAP = 32,
    ITEM_USER_BITS = 42,
    ITEM_START_WRITING = 45,
    ITEM_STOP_WRITING = 46,
};

// The two constant messages, each followed by MESSAGE_END as the stored ones are.
extern const std::uint8_t SYSTEM_STOP[8];   // F0 7E 00 04 04 00 F7
extern const std::uint8_t DUMP_REQUEST[7];  // F0 00 00 2F 01 F7

struct LinkUi {
    void (*showStatus)(const char* text) = nullptr;  // opens the status box; returns at once
    void (*closeStatus)() = nullptr;                 // closes it, the window before comes back
    void (*showError)(const char* text) = nullptr;   // error box, waits for a key
    void (*showInfo)(const char* text) = nullptr;    // info box, waits for a key
    void (*askClearMap)() = nullptr;  // clear_map: "Clear map: Are you sure?" and, on Y, the redraw
    void (*redrawAll)() = nullptr;    // redraw_screen(SHOW_ALL)
    void (*fatalExit)(const char* text) = nullptr;  // the one exit sequence; does not return
};
void set_link_ui(const LinkUi& ui);

// ---- Byte layer --------------------------------------------------------------------------
// The held byte if there is one, else the oldest byte of the ring; -1 when there is none.
int link_get();
// True when a byte is waiting; it is then held for the next link_get.
bool link_poll();
void link_put(std::uint8_t byte);  // the card's refusal (-1) is not looked at: the byte is lost
int link_command(std::uint8_t command);  // -1: the card did not acknowledge

// ---- Ticks -------------------------------------------------------------------------------
// Ticks from `start` to `now`; a count that went back (reset at midnight) restarts the
// measure: *start becomes now and 0 is given.
std::int32_t ticks_since(std::uint32_t* start, std::uint32_t now);
// Waits until at least n ticks have passed (the machine sleeps meanwhile).
void wait_ticks(std::uint32_t n);

// ---- Opening and closing -----------------------------------------------------------------
// Opens the card at `port` (0 means 0x330), shows "Using IRQ%d and Port %x -- MPU ver:%x
// Rev:%x", and puts it into THRU then UART mode; every failure shows its box and ends the
// program through fatalExit("MPU error"). True when the link is open.
bool open_midi_link(std::uint16_t port);
// Resets the card and shuts the driver down; at every end of the program. Safe when the link
// was never opened.
void close_midi_link();

// ---- The messages ------------------------------------------------------------------------
// The handler of items 31, 45, 46 and the last step of the user-bits dialog (42): shows the
// item's status text, sends its stored message up to (not including) MESSAGE_END, waits
// SEND_SETTLE_TICKS and closes the status box. An unknown identifier shows "Unknown tag %d\n"
// and sends nothing; false then.
bool send_message_for_item(int itemId);

enum GetMapResult {
    MAP_RECEIVED,         // the reply replaced the tempo map message; the screen was redrawn
    MAP_NO_RESPONSE,      // "TIMEOUT: No response to dump request"; the map is unchanged
    MAP_INCOMPLETE,       // "TIMEOUT: Incomplete dump request (please clear map)", then clear_map
                          // asked; the map is unchanged unless the user cleared it
    MAP_REPLY_TOO_LONG,   // the reply did not fit the image; the map is unchanged
    MAP_REPLY_TOO_SHORT,  // the reply ended before a head and an end entry; the map is unchanged
    MAP_REPLY_BROKEN,  // the reply's entries were not whole four-byte slots; the map is unchanged
};
// The handler of "Get Map    " (32): sends the dump request and receives the reply.
GetMapResult get_map();
