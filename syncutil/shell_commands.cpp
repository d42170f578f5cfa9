#include "shell_commands.h"

#include <cstdio>
#include <cstring>

#include "api/dos.h"
#include "api/pc.h"
#include "colours.h"
#include "frame.h"
#include "hot_keys.h"
#include "kits/shell_prompt.h"
#include "kits/window_kit.h"
#include "message_boxes.h"

namespace {

constexpr int LINES_PER_PAGE = 14;
constexpr int PATTERN_LENGTH = 40;  // the file pattern the user may type

// The line that tells how to come back, to a DOS interpreter and to a shell of the host.
constexpr const char* COME_BACK_DOS = "Type EXIT to return....";
constexpr const char* COME_BACK_HOST = "Type exit to return....";

// The screen while the shell runs: kept off the stack.
WkSavedScreen beforeShell;

void write_plain(int row, const char* text) {
    std::uint16_t* video = wk_video();
    if (!video) return;
    for (int i = 0; text[i] && text[i] != '\n' && i < wk_screen_columns(); ++i)
        video[row * wk_screen_columns() + i] =
            static_cast<std::uint16_t>(0x0700 | static_cast<unsigned char>(text[i]));
}

void clear_plain() {
    std::uint16_t* video = wk_video();
    if (!video) return;
    for (int i = 0; i < wk_screen_rows() * wk_screen_columns(); ++i) video[i] = 0x0720;
}

// The pattern typed in the form, without the blanks the field pads it with.
void trimmed(const char* field, char* out, std::size_t size) {
    while (*field == ' ') ++field;
    std::snprintf(out, size, "%s", field);
    for (std::size_t n = std::strlen(out); n > 0 && out[n - 1] == ' '; --n) out[n - 1] = '\0';
}

// Lists the files three to a line, pausing after every page; false when Esc ended it.
bool list_names(const char* pattern, int* count) {
    DosFind find;
    char names[3][13] = {};
    int onLine = 0;
    int lines = 0;
    bool going = dos_find_first(pattern, DOS_ATTR_NORMAL, &find) == DOS_OK;
    while (going || onLine > 0) {
        if (going) {
            std::snprintf(names[onLine++], sizeof names[0], "%s", find.name);
            ++*count;
            going = dos_find_next(&find) == DOS_OK;
            if (onLine < 3 && going) continue;
        }
        wk_printf(" %-15s%-15s%s\n", names[0], onLine > 1 ? names[1] : "",
                  onLine > 2 ? names[2] : "");
        onLine = 0;
        if (++lines % LINES_PER_PAGE == 0) {
            wk_printf("\033A%c Press a key to continue....", dialogAttr);
            const std::uint16_t key = bios_key_read();
            wk_print("\r");
            if ((key & 0xFF) == 0x1B) {
                if (going) dos_find_close(&find);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void confirm_quit() {
    static bool running = false;
    if (running) return;
    running = true;
    if (ask_yes_no(9, 26, 13, 55, "\n Quit: Are you sure? \033AnY\b", true)) fatal_exit(nullptr);
    running = false;
}

void command_shell() {
    wk_cursor_show();
    if (!wk_save_screen(&beforeShell)) fatal_exit("Problem saving screen");
    clear_plain();
    write_plain(0, "Type EXIT to return....\n");
    bios_set_cursor(1, 0);
    const char* comspec = dos_getenv("COMSPEC");
    // The terminal goes to the interpreter as it is, without the line written above, so the
    // interpreter's own prompt says how to come back, in the variable that interpreter reads.
    set_come_back_prompt(comspec, COME_BACK_DOS, COME_BACK_HOST);
    int exitCode = 0;
    // The interpreter is started as an interactive shell of its own: that is what the DOS
    // "COMMAND" under "/c" comes to, and a host shell given "/c" would take it for a script.
    const int ran = comspec && *comspec ? dos_exec(comspec, "", &exitCode) : DOS_FILE_NOT_FOUND;
    wk_restore_screen(&beforeShell);
    wk_cursor_hide();
    if (ran != DOS_OK) show_errorf("Cannot start the command interpreter: %s", dos_error_text(ran));
}

void list_directory() {
    static bool running = false;
    if (running) return;
    running = true;
    remove_hot_keys();
    char typed[PATTERN_LENGTH + 1] = "*.map";
    const bool cursorWasShown = wk_cursor_shown();
    wk_cursor_show();
    const WkWindow listing = wk_open(4, 14, 20, 59, WK_BORDER_SINGLE, menuBorderAttr, dialogAttr);
    if (listing >= 0) {
        wk_title(listing, "[ Directory ]", menuBorderAttr);
        const WkWindow patternWindow =
            wk_open(6, 6, 8, 49, WK_BORDER_SINGLE, menuBorderAttr, dialogAttr);
        int formResult = WK_ERR_ESCAPE;
        if (patternWindow >= 0) {
            wk_title(patternWindow, "[ Filespec ]", menuBorderAttr);
            WkField field;
            field.row = 0;
            field.column = 1;
            field.picture = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
            field.text = typed;
            field.upperCase = true;
            formResult = wk_form(&field, 1, mainTextAttr, mainTextAttr);
            wk_close(patternWindow);
        }
        if (formResult != WK_ERR_ESCAPE) {
            char pattern[PATTERN_LENGTH + 1];
            trimmed(typed, pattern, sizeof pattern);
            if (!pattern[0]) std::snprintf(pattern, sizeof pattern, "*.*");
            wk_activate(listing);
            wk_clear();
            wk_set_text_attr(accentAttr);
            int count = 0;
            if (list_names(pattern, &count)) {
                wk_printf("\033A%c Files found:  %d  Press a key....", highlightAttr, count);
                (void)bios_key_read();
            }
        }
        wk_close(listing);
    }
    if (!cursorWasShown) wk_cursor_hide();
    install_hot_keys();
    running = false;
}
