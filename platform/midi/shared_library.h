// A host library opened when a run first needs it instead of linked: libjack (which brings
// libdb and libstdc++) and libasound cost every program's start-up, in the dynamic loader,
// what a scripted run or one without MIDI never uses. Opened libraries stay for the life of the
// process; their threads (JACK's, the ALSA input thread) may run until it ends.
#pragma once
#include <dlfcn.h>

#include <string>

namespace vantor {

class SharedLibrary {
public:
    // `what` names the library in messages ("JACK"); `file` is the SONAME the build found and
    // `installHint` says how to get it ("install Debian's libasound2").
    SharedLibrary(const char* what, const char* file, const char* installHint)
        : what_(what), file_(file), installHint_(installHint) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the file; false with a one-line `why` that says what to install.
    bool open(std::string& why);

    // `slot` set to the function `name`; false with `why` when the library lacks it (an older
    // release than the one built against).
    template <typename Function>
    bool find(const char* name, Function& slot, std::string& why) const {
        slot = reinterpret_cast<Function>(dlsym(handle_, name));
        if (slot) return true;
        why = std::string(what_) + "'s " + file_ + " has no " + name + " (" + installHint_ + ")";
        return false;
    }

private:
    const char* what_;
    const char* file_;
    const char* installHint_;
    void* handle_ = nullptr;
};

}  // namespace vantor
