// Shows one message box with the text of its arguments (joined by blanks), or with a text of
// N characters for "-length N", on the program's screen set-up, then ends.
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/program.h"
#include "colours.h"
#include "kits/window_kit.h"
#include "message_boxes.h"

int dos_main(int argc, char* argv[]) {
    std::string text;
    if (argc == 3 && std::strcmp(argv[1], "-length") == 0) {
        const int length = std::atoi(argv[2]);
        for (int i = 0; i < length; ++i)
            text += static_cast<char>(i % 10 == 9 ? ' ' : 'a' + i % 10);
    } else {
        for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    wk_setup();
    setup_screen();
    show_error(text.c_str());
    return 0;
}
