// A teletype program on the emulated PC that uses the DOS services the way the suite's
// programs do, and prints what it saw, for the scripted runs of dos_scenario_test.
//   list   drives, a directory search, free space and the environment
//   copy   D:\IN.REC copied to C:\OUT.REC
//   shell  COMSPEC run with a command tail, then a program that is not there
//   end    a not-ready drive whose handler answers "end"
#include <cstring>

#include "api/console.h"
#include "api/dos.h"
#include "api/program.h"

namespace {

void list() {
    con_printf("drive %c: of %d\n", 'A' + dos_current_drive(), dos_drive_count());
    for (int drive = 0; drive < dos_drive_count(); ++drive)
        con_printf("%c: %s\n", 'A' + drive, dos_drive_valid(drive) ? "valid" : "invalid");
    DosFind find;
    for (int error = dos_find_first("d:\\*.rec", DOS_ATTR_NORMAL, &find); error == DOS_OK;
         error = dos_find_next(&find))
        con_printf("found %s %lu\n", find.name, static_cast<unsigned long>(find.size));
    std::uint32_t bytes = 0;
    con_printf("B: free: %s\n", dos_error_text(dos_free_space(1, &bytes)));
    con_printf("C: free: %s\n", dos_free_space(2, &bytes) == DOS_OK && bytes > 0 ? "some" : "none");
    const char* greeting = dos_getenv("greeting");
    con_printf("greeting %s\n", greeting ? greeting : "(unset)");
}

int copy() {
    int in = -1;
    int out = -1;
    if (int error = dos_open("D:\\IN.REC", DOS_READ, &in); error != DOS_OK) {
        con_printf("open: %s\n", dos_error_text(error));
        return 1;
    }
    if (int error = dos_create("C:\\out.rec", &out); error != DOS_OK) {
        con_printf("create: %s\n", dos_error_text(error));
        return 1;
    }
    char buffer[64];
    unsigned got = 0;
    unsigned total = 0;
    while (dos_read(in, buffer, sizeof buffer, &got) == DOS_OK && got > 0) {
        unsigned put = 0;
        dos_write(out, buffer, got, &put);
        total += put;
    }
    dos_close(in);
    dos_close(out);
    con_printf("copied %u\n", total);
    return 0;
}

void shell() {
    dos_setenv("PROMPT", "Type EXIT to return...$_$_$n$g");
    const char* comspec = dos_getenv("COMSPEC");
    int code = -1;
    const int error = dos_exec(comspec ? comspec : "", "-c exit${IFS}${#PROMPT}", &code);
    con_printf("shell: %s, code %d\n", error == DOS_OK ? "ran" : dos_error_text(error), code);
    con_printf("missing: %s\n", dos_error_text(dos_exec("C:\\COMMAND.COM", "/c COMMAND", &code)));
}

void say_goodbye() { con_printf("exit chain ran\n"); }

DosCriticalAnswer end_program(int errorCode, int drive) {
    con_printf("critical error %d on %c:\n", errorCode, 'A' + drive);
    return DOS_CRITICAL_END;
}

void end() {
    dos_atexit(&say_goodbye);
    dos_set_critical_handler(&end_program);
    int handle = -1;
    dos_open("A:\\SONG.REC", DOS_READ, &handle);
    con_printf("still running\n");
}

}  // namespace

int dos_main(int argc, char* argv[]) {
    const char* what = argc > 1 ? argv[1] : "";
    if (std::strcmp(what, "list") == 0) list();
    if (std::strcmp(what, "copy") == 0) return copy();
    if (std::strcmp(what, "shell") == 0) shell();
    if (std::strcmp(what, "end") == 0) end();
    return 0;
}
