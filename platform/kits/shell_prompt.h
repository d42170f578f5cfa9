// The prompt of the command interpreter a program starts for the user (COMSPEC): it says how
// to come back to the program, in whatever the interpreter reads its prompt from.
#pragma once

// COMSPEC names a DOS-style interpreter (a .COM, .EXE or .BAT program, which reads PROMPT)
// rather than a POSIX shell of the host (/bin/bash, sh, zsh: PS1). No COMSPEC counts as DOS.
bool dos_style_interpreter(const char* comspec);

// Sets the variables the interpreter named by `comspec` takes its prompt from, so that it shows
// the line (`dosLine` to a DOS-style interpreter, `hostLine` to a shell of the host, which
// knows its commands in lower case), an empty line and its own prompt.
void set_come_back_prompt(const char* comspec, const char* dosLine, const char* hostLine);
