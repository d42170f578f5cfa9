#include "kits/shell_prompt.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "api/dos.h"

namespace {

// The longest prompt variable set here, the line included.
constexpr std::size_t PROMPT_SIZE = 256;

bool is_bash(const char* comspec) {
    const char* name = comspec;
    for (const char* c = comspec; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return std::strcmp(name, "bash") == 0;
}

// `text` as one single-quoted word of a POSIX shell.
void shell_quoted(const char* text, char* out, std::size_t size) {
    std::size_t n = 0;
    const auto put = [&](const char* part) {
        for (; *part != '\0' && n + 1 < size; ++part) out[n++] = *part;
    };
    put("'");
    for (const char* c = text; *c != '\0'; ++c) {
        const char one[2] = {*c, '\0'};
        put(*c == '\'' ? "'\\''" : one);
    }
    put("'");
    out[n] = '\0';
}

}  // namespace

bool dos_style_interpreter(const char* comspec) {
    if (comspec == nullptr) return true;
    const std::size_t n = std::strlen(comspec);
    for (const char* tail : {".COM", ".EXE", ".BAT"})
        if (n >= 4 && strcasecmp(comspec + n - 4, tail) == 0) return true;
    return false;
}

void set_come_back_prompt(const char* comspec, const char* dosLine, const char* hostLine) {
    char prompt[PROMPT_SIZE];
    if (dos_style_interpreter(comspec)) {
        // $_ is a line end in a DOS prompt, $n the drive, $g ">": the line, an empty one, "C>".
        std::snprintf(prompt, sizeof prompt, "%s$_$_$n$g", dosLine);
        dos_setenv("PROMPT", prompt);
    } else if (is_bash(comspec)) {
        // bash sets PS1 again from its start-up files (Debian's /etc/bash.bashrc does for every
        // user), which would drop the line; the command it runs before each prompt is left
        // alone there, so the line and the empty one come from that, above whatever prompt
        // bash ends up with.
        char quoted[PROMPT_SIZE];
        shell_quoted(hostLine, quoted, sizeof quoted);
        std::snprintf(prompt, sizeof prompt, "printf '%%s\\n\\n' %s", quoted);
        dos_setenv("PROMPT_COMMAND", prompt);
        dos_setenv("PS1", "$ ");
    } else {
        // Any other shell of the host takes PS1 as it stands, with real line ends.
        std::snprintf(prompt, sizeof prompt, "%s\n\n$ ", hostLine);
        dos_setenv("PS1", prompt);
    }
}
