// The window kit: overlapping text windows, menus, forms and pick lists for syncutil, over the
// text video memory and the BIOS keyboard. Rows and columns count from 0, on the screen and
// inside a window's border alike. Attributes are whole bytes (foreground low nibble).
//
// The kit owns the screen between wk_setup() and the program's end: it keeps every open window's
// cells and puts the visible ones, in the order they were opened, over the screen as it was at
// set-up. Whatever is written straight into video memory meanwhile lasts until the kit draws
// the cells again.
#pragma once

#include "kits/window_kit_errors.h"
#include "kits/window_kit_files.h"
#include "kits/window_kit_forms.h"
#include "kits/window_kit_keys.h"
#include "kits/window_kit_menus.h"
#include "kits/window_kit_pick.h"
#include "kits/window_kit_screen.h"
#include "kits/window_kit_windows.h"
