// The PC is switched on, DOS starts the program, and the program's end switches it off.
#include <cstdio>

#include "api/program.h"
#include "boot/machine_setup.h"

namespace {
// The machine lives for the whole process; dos_exit ends the process without unwinding.
std::unique_ptr<vantor::Machine> gMachine;
}  // namespace

int main(int argc, char* argv[]) {
    try {
        gMachine = vantor::build_machine();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantor: cannot build the machine: %s\n", e.what());
        return 2;
    }
    if (!gMachine) return 2;
    dos_exit(dos_main(argc, argv));
}
