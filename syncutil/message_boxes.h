// The boxes every part of syncutil tells the user things with, and its yes/no questions.
#pragma once

// Error, warning and information boxes: the text centred in a red box, a key closes it. A text
// of twice the screen's width or more shows "Error message too big for box" instead; a text
// too wide for one line of the screen goes on a second line.
void show_error(const char* text);
void show_warning(const char* text);
void show_info(const char* text);
void show_errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void show_warningf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The status box: opens with the text and returns at once; close_status closes it and makes
// the window active again that was active before it opened.
void show_status(const char* text);
void show_statusf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void close_status();

// The title box at start, and the version box (Alt-V).
void title_box();
void about_box();

// A question in a window of its own (single-line border in the dialog colours, with a
// shadow): prints `text` (which ends on its default answer, "\033AnY\b" or "\033AnN\b"), throws
// away the keys typed ahead, and waits for Y, N (either case) or Enter, which gives the
// default. True for yes.
bool ask_yes_no(int top, int left, int bottom, int right, const char* text, bool defaultYes);
