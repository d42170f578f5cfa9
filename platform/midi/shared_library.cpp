#include "midi/shared_library.h"

namespace vantor {

bool SharedLibrary::open(std::string& why) {
    // RTLD_LOCAL: its names serve only the lookups here. A library another one has already
    // brought in (FluidSynth links libasound) is that same copy.
    handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL);
    if (handle_) return true;
    const char* reason = dlerror();
    why = std::string(what_) + " cannot be loaded (" + (reason ? reason : file_) + "; " +
          installHint_ + ")";
    return false;
}

}  // namespace vantor
