// The come-back line reaches each kind of interpreter in the variable it takes its prompt from.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "api/dos.h"
#include "dos/dos_boot.h"
#include "kits/shell_prompt.h"
#include "machine/machine.h"

namespace {

using namespace vantor;

// A missing variable reads as "(unset)", so the case table can expect absence with a plain string
// compare, and a variable set to an empty string still differs from one that is not there.
std::string variable(const char* name) {
    const char* value = dos_getenv(name);
    return value != nullptr ? value : "(unset)";
}

// What a POSIX shell prints running `command`.
std::string shell_output(const std::string& command) {
    // Two shells see the command: the one popen starts and the sh it runs. Single quotes carry it
    // through the first untouched; a quote inside closes the string, adds an escaped quote and
    // opens it again, so it's becomes 'it'\''s'.
    const std::string quoted = "'" + [&] {
        std::string q;
        for (char c : command) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q;
    }() + "'";
    std::FILE* pipe = popen(("sh -c " + quoted).c_str(), "r");
    if (pipe == nullptr) return "(no shell)";
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

}  // namespace

TEST(ShellPrompt, DosStyleInterpretersByTheirNames) {
    // The list type is spelled out because nullptr and string literals in one braced list do not
    // deduce to a common type.
    for (const char* dos : std::initializer_list<const char*>{
             "C:\\COMMAND.COM", "command.com", "C:\\4DOS\\4DOS.EXE", "D:\\GO.BAT", nullptr})
        EXPECT_TRUE(dos_style_interpreter(dos)) << (dos ? dos : "no COMSPEC");
    // my.com.sh has .com in the middle: only the end of the name may decide.
    for (const char* posix : {"/bin/bash", "/usr/bin/zsh", "sh", "/opt/shells/my.com.sh"})
        EXPECT_FALSE(dos_style_interpreter(posix)) << posix;
}

TEST(ShellPrompt, EachInterpreterGetsTheLineWhereItReadsItsPrompt) {
    MachineConfig config;
    Machine machine(config, ClockKind::virtual_);
    dos_boot(config);
    const struct {
        const char* comspec;
        const char* prompt;
        const char* ps1;
        const char* promptCommand;
    } cases[] = {
        {"C:\\COMMAND.COM", "Type EXIT to come back$_$_$n$g", "(unset)", "(unset)"},
        {"/bin/sh", "(unset)", "Type exit to come back\n\n$ ", "(unset)"},
        {"/usr/bin/zsh", "(unset)", "Type exit to come back\n\n$ ", "(unset)"},
        // bash sets PS1 again from its start-up files: the line comes before each prompt.
        {"/bin/bash", "(unset)", "$ ", "printf '%s\\n\\n' 'Type exit to come back'"},
        {"bash", "(unset)", "$ ", "printf '%s\\n\\n' 'Type exit to come back'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comspec);
        // A null value removes the variable. Without this, a value left by the case before could
        // pass for this one's, or break an "(unset)".
        for (const char* name : {"PROMPT", "PS1", "PROMPT_COMMAND"}) dos_setenv(name, nullptr);
        set_come_back_prompt(c.comspec, "Type EXIT to come back", "Type exit to come back");
        EXPECT_EQ(variable("PROMPT"), c.prompt);
        EXPECT_EQ(variable("PS1"), c.ps1);
        EXPECT_EQ(variable("PROMPT_COMMAND"), c.promptCommand);
    }
    // The command bash runs prints the line as it stands, quotes and all.
    set_come_back_prompt("/bin/bash", "", "Don't type 'exit' yet; $HOME");
    // $HOME has to come out unexpanded, and the two newlines are from printf's format: one ends
    // the line, one makes the empty line.
    EXPECT_EQ(shell_output(variable("PROMPT_COMMAND")), "Don't type 'exit' yet; $HOME\n\n");
    dos_reset();
}
