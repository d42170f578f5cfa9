// The screen's colours, chosen once at start from the display type.
#pragma once

struct Colours {
    int normalFg = 14;
    int normalBg = 1;
    int highlight = 15;  // a highlighted word in the status line, on the normal background
    int frame = 3;       // on the normal background
    int menuFg = 0;
    int menuBg = 7;
    int menuHighlight = 4;  // a highlighted letter in menus and boxes, on the menu background
};

extern Colours colours;

void choose_colours(bool monochrome);
void set_normal_colours();
void set_menu_colours();
