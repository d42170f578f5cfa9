/*
 * choose_colours only replaces the shared palette; the two set functions then pass its pairs to
 * the screen.
 */
#include "colours.h"

#include "kits/text_screen.h"

Colours colours;

void choose_colours(bool monochrome) {
    if (monochrome)
        colours = Colours{7, 0, 15, 7, 7, 0, 15};
    else
        colours = Colours{};
}

void set_normal_colours() { scr_set_colours(colours.normalFg, colours.normalBg); }

void set_menu_colours() { scr_set_colours(colours.menuFg, colours.menuBg); }
