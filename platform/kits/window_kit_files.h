// The window kit's file pick list: the files that match a pattern and the sub-directories of
// its directory, walked with Enter, and the full path of the file chosen.
#pragma once

inline constexpr int WK_MAX_PICK_FILES = 512;

// `pattern` is a DOS path whose last part may hold * and ? ("C:*.map", "D:\SONGS\*.*"); without
// a drive the current drive, without a directory the root. The window goes from (top, left) to
// (bottom, right). Directories are listed first, as "NAME\", with ".." first below the root;
// Enter on one lists that directory with the same pattern. Enter on a file writes its full path
// ("C:\SONGS\TAKE1.MAP") into `path` (`size` bytes) and gives WK_OK. Otherwise an error:
// WK_ERR_ESCAPE, WK_ERR_NO_FILES (nothing matched where the list started), WK_ERR_BAD_PATH,
// WK_ERR_NO_ROOM (the window, or a path longer than `size`). A directory holds at most
// WK_MAX_PICK_FILES names in the list; the ones after are left out.
int wk_file_pick(const char* pattern, int top, int left, int bottom, int right,
                 const struct WkPickStyle* style, char* path, int size);
