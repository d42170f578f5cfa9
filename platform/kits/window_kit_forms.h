// The window kit's input: forms of picture fields with numeric conversion and per-field checks,
// and the line input.
#pragma once

// One field of a form. The picture gives a character position each: '#' a digit (or a blank),
// 'W' a character of a DOS file name or pattern (letters, digits, . : \ * ? and the marks DOS
// allows). `text` holds the picture's length plus the terminating zero, comes in pre-filled
// (shorter texts are padded with blanks) and goes out as edited.
struct WkField {
    int row = 0;  // inside the active window
    int column = 0;
    const char* picture = "";
    char* text = nullptr;
    bool upperCase = false;  // letters typed are taken in upper case
    bool numeric = false;    // converted to `value` and held to minimum..maximum and `check`
    int minimum = 0;
    int maximum = 0;
    bool (*check)(int value) = nullptr;  // a further rule; nullptr: none
    int value = 0;  // out: the digits of the text, blanks left out; no digits give 0
};

// Edits the fields in the active window. The field being edited shows in `editAttr`, the others
// in `textAttr`. Typing writes at the cursor (the first character typed after entering a field
// clears it) and moves on, into the next field at the end of one; Backspace and Del erase;
// Left, Right, Home, End, Tab, Shift-Tab, Up and Down move. Enter accepts the form when every
// numeric field keeps its rule; else it beeps and goes to the first field that breaks it. Esc
// gives up (WK_ERR_ESCAPE, texts as edited). Returns WK_OK or the error.
int wk_form(WkField* fields, int count, int editAttr, int textAttr);

// Reads a line at the active window's cursor into `buffer` (`size` bytes with the terminating
// zero; it starts from what the buffer holds): printable characters are taken while there is
// room (else a beep), Backspace erases, Enter ends (WK_OK). Esc ends with WK_ERR_ESCAPE while
// escape checking is on and is ignored while it is off. The line shows in the window's text
// attribute, its end kept in view when it is longer than the window is wide.
int wk_line_input(char* buffer, int size);
