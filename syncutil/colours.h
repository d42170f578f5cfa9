// The colour roles of syncutil's screens: one attribute byte each, chosen once by the display.
#pragma once

extern int mainTextAttr;
extern int mainBorderAttr;
extern int menuBorderAttr;
extern int dialogAttr;
extern int highlightAttr;
extern int accentAttr;
extern int dimAttr;
extern int valueAttr;
extern int labelAttr;

// The message, status, title and about boxes look the same on every display.
inline constexpr int BOX_BORDER_ATTR = 0x4E;
inline constexpr int BOX_TEXT_ATTR = 0x4F;
inline constexpr int BOX_PROMPT_ATTR = 0xCE;
inline constexpr int BOX_TITLE_PROMPT_ATTR = 0xCF;
inline constexpr int BOX_SECOND_LINE_ATTR = 0x47;
inline constexpr int BOX_SHADOW_ATTR = 0x07;
inline constexpr int DIALOG_SHADOW_ATTR = 0x08;
// The default answer of a yes/no question (the 'n' of "\033An").
inline constexpr int ANSWER_ATTR = 0x6E;

// The screen's size as the kit found it, for the main window.
extern int lastRow;
extern int lastColumn;

// Once: the colour set for the display (ends the program when there is no usable display),
// the screen's size, escape checking off.
void setup_screen();
